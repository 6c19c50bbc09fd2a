# What the offline flows share (sourced by run-flow.sh, tennis-flow.sh,
# ball-flow.sh, race-flow.sh and lobby-screen.sh): the failure count, the
# started processes stopped by their pids when the script ends, the time
# limit, waits for a process's exit, ordered log expectations, the run's data
# folder laid out as ./run.sh --offline lays it out, the stand-in started on
# it, the clients started, waited for and quit, and the races' racers read in
# captures of a window. The flow sets flow_name, src, build, here and
# deadline before sourcing this file.

# shellcheck source=../../../tools/pixel-count.sh
source "$src/tools/pixel-count.sh"

failures=0
fail() {
  echo "$flow_name: FAIL $*" >&2
  failures=$((failures + 1))
}

# Every search of the flows reads its file as text: one stray byte in a log
# (a line cut by a thread at exit) must not turn the whole file into
# "binary file matches" and hide every line the flow looks for.
grep() { command grep -a "$@"; }

# Started processes, each stopped by its pid when the script ends.
pids=()
stop_all() {
  local pid
  for pid in "${pids[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null
      sleep 0.5
      kill -KILL "$pid" 2>/dev/null
    fi
    wait "$pid" 2>/dev/null
  done
  pids=()
}
trap stop_all EXIT
trap 'stop_all; exit 1' INT TERM
in_time() { [ "$SECONDS" -lt "$deadline" ]; }
# Seconds the stand-in and the clients are given at the least to be ready or
# to end: generous for a loaded machine; a stuck one still fails.
exit_limit=60

# Waits up to $2 seconds for process $1; its exit code in $waited, or empty.
wait_for_exit() {
  local pid=$1 seconds=$2 i
  waited=""
  for ((i = 0; i < seconds * 10; i++)); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      waited=$?
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# expect STEP FILE TEXT [ALSO]: a line of FILE after the last match of this
# file holds TEXT (and ALSO); lines are matched in the order of the calls.
declare -A position
expect() {
  local step=$1 file=$2 text=$3 also=${4:-} from found
  from=${position[$file]:-0}
  found=$(tail -n +"$((from + 1))" "$file" | grep -n -F -- "$text" | { if [ -n "$also" ]; then grep -F -- "$also"; else cat; fi; } |
    head -n 1 | cut -d: -f1)
  if [ -z "$found" ]; then
    if grep -q -F -- "$text" "$file"; then
      fail "$step: $(basename "$file") holds \"$text\"${also:+ with \"$also\"} only before the line of the step before"
    else
      fail "$step: $(basename "$file") lacks \"$text\"${also:+ with \"$also\"}"
    fi
    return
  fi
  position[$file]=$((from + found))
}

# expect_each STEP FILE TEXT...: each TEXT on a line after the last match,
# in any order among themselves.
expect_each() {
  local step=$1 file=$2 from last text
  shift 2
  from=${position[$file]:-0}
  last=$from
  for text in "$@"; do
    position[$file]=$from
    expect "$step" "$file" "$text"
    [ "${position[$file]}" -gt "$last" ] && last=${position[$file]}
  done
  position[$file]=$last
}

# make_data_folder RUN: RUN/data as ./run.sh --offline lays out
# build/offline/data: the deliverable's entries linked, its brisk.cfg copied.
make_data_folder() {
  local entry
  mkdir -p "$1/data"
  for entry in "$src/deliverable"/*; do
    if [ "$(basename "$entry")" = brisk.cfg ]; then
      cp "$entry" "$1/data/"
    else
      ln -s "$entry" "$1/data/"
    fi
  done
}

# start_server RUN: brisk-server on RUN/data with its log in RUN/server.log;
# its pid in $server. False when it was not ready within exit_limit seconds.
start_server() {
  local run=$1 i
  BriskLOGGERCFG="$here/server-logger.cfg" "$build/bin/brisk-server" --deterministic --port 0 \
    --data "$src/deliverable/server" --client-dir "$run/data" --ready-file "$run/ready" </dev/null >/dev/null \
    2>"$run/server.log" &
  server=$!
  pids+=("$server")
  for ((i = 0; i < exit_limit * 10; i++)); do
    [ -s "$run/ready" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$run/ready" ]
}

# stop_server: SIGTERM, then its exit within exit_limit seconds (code 0) is
# checked.
stop_server() {
  kill -TERM "$server" 2>/dev/null
  if wait_for_exit "$server" "$exit_limit"; then
    [ "$waited" = 0 ] || fail "stop: brisk-server ended with code $waited after SIGTERM"
  else
    fail "stop: brisk-server did not end within $exit_limit s of SIGTERM; stopped by its pid"
    kill -KILL "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
}

# check_programs PROGRAM...: each built in $build/bin, or the flow ends.
check_programs() {
  local program
  for program in "$@"; do
    if [ ! -x "$build/bin/$program" ]; then
      echo "$flow_name: FAIL start: $build/bin/$program is not built" >&2
      exit 1
    fi
  done
}

passphrase=$(sed -n 's/^LUMEN_LAUNCH_PASSPHRASE:STRING=//p' "$build/CMakeCache.txt")
# The sample accounts of deliverable/server (its README names the passwords);
# they reach the clients through their environment only.
declare -A password=([A]='ada-offline-1' [B]='bea-offline-2')

# The step a flow script reached in its folder $1 (the last line of its
# "step" file not beginning with "#").
step_of() { grep -v '^#' "$1/step" 2>/dev/null | tail -n 1; }

# More options of every client's command line (a window's size, say).
client_args=()

# start_client DATA FOLDER SCRIPT [NAME=VALUE...]: the client, headless, in
# DATA with a home, a runtime folder (its command socket) and logs of its own
# in FOLDER, running SCRIPT of this folder at every module start, with the
# NAME=VALUE pairs in its environment; its pid in $started.
start_client() {
  local data=$1 folder=$2 script=$3
  shift 3
  mkdir -p "$folder/home/data" "$folder/home/config"
  mkdir -m 0700 "$folder/runtime"
  (cd "$data" && exec env -i PATH=/usr/bin:/bin HOME="$folder/home" XDG_DATA_HOME="$folder/home/data" \
    XDG_CONFIG_HOME="$folder/home/config" XDG_RUNTIME_DIR="$folder/runtime" TMPDIR="$folder" LANG=C \
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy BriskLOGGERCFG="$here/logger.cfg" LUMEN_FLOW_RUN="$folder" \
    ${LP_NUM_THREADS:+LP_NUM_THREADS="$LP_NUM_THREADS"} "$@" \
    "$build/bin/LumenfieldPark" "--passphrase=$passphrase" --nopopup --nosound --overridecfg=offline.cfg \
    "--run-script-at-start=$here/$script" "${client_args[@]+"${client_args[@]}"}") </dev/null >"$folder/client.out" 2>&1 &
  started=$!
  pids+=("$started")
}

# quit_client WHO PID FOLDER SECONDS: [Quit] through the client's command
# socket in FOLDER, then its exit within SECONDS (code 0) is checked; within
# exit_limit seconds when that is more.
quit_client() {
  local who=$1 pid=$2 folder=$3 seconds=$4 i
  [ "$seconds" -ge "$exit_limit" ] || seconds=$exit_limit
  if kill -0 "$pid" 2>/dev/null; then
    for ((i = 0; i < exit_limit * 5; i++)); do
      XDG_RUNTIME_DIR="$folder/runtime" "$build/bin/brisk-command" '[Quit]' >/dev/null 2>&1 && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.2
    done
  fi
  if wait_for_exit "$pid" "$seconds"; then
    [ "$waited" = 0 ] || fail "quit: $who ended with code $waited (see $folder/client.out)"
  else
    fail "quit: $who did not end within $seconds s after [Quit]; stopped by its pid"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
}

# start_two_clients RUN SCRIPT AFTER [NAME=VALUE...]: Ada's (A) and Bea's (B)
# clients in RUN/A and RUN/B on RUN/data, sharing RUN/shared; with AFTER
# "waiting room", B starts once A's flow is in its waiting room. Pids in
# ${client[A]} and ${client[B]}.
declare -A client
start_two_clients() {
  local run=$1 script=$2 after=$3 role
  shift 3
  mkdir -p "$run/shared"
  for role in A B; do
    if [ "$role" = B ] && [ -n "$after" ]; then
      while in_time && [ "$(step_of "$run/A")" != "$after" ] && [ "$(step_of "$run/A")" != failed ] &&
        kill -0 "${client[A]}" 2>/dev/null; do
        sleep 0.2
      done
    fi
    start_client "$run/data" "$run/$role" "$script" LUMEN_FLOW_PASSWORD="${password[$role]}" \
      LUMEN_FLOW_SHARED="$run/shared" LUMEN_FLOW_ROLE="$role" "$@"
    client[$role]=$started
  done
}

# finish_two_clients RUN SECONDS: both flows end when their scripts write
# "done" (or "failed") as their step; a step short of "done" is a failure.
# Then both clients are quit, each given SECONDS to end.
finish_two_clients() {
  local run=$1 seconds=$2 finished role step
  while in_time; do
    finished=0
    for role in A B; do
      step=$(step_of "$run/$role")
      if [ "$step" = done ] || [ "$step" = failed ] || ! kill -0 "${client[$role]}" 2>/dev/null; then
        finished=$((finished + 1))
      fi
    done
    [ "$finished" = 2 ] && break
    # One flow failed: the other may wait for it in vain.
    grep -q -x failed "$run/A/step" "$run/B/step" 2>/dev/null && break
    sleep 0.2
  done
  for role in A B; do
    step=$(step_of "$run/$role")
    if [ "$step" != done ]; then
      in_time || fail "time limit: client $role's flow did not end in time"
      fail "flow: client $role stopped at step \"${step:-login}\" (see $run/$role/step, $run/$role/client.log)"
      grep '^# failed' "$run/$role/step" >&2 2>/dev/null
    fi
  done
  for role in A B; do
    quit_client "client $role" "${client[$role]}" "$run/$role" "$seconds"
  done
}

# two_client_run PREFIX SCRIPT AFTER SECONDS [NAME=VALUE...]: a run folder
# ($run) with its data folder and the stand-in, both clients started
# (start_two_clients RUN SCRIPT AFTER), their flows ended and the clients quit
# (finish_two_clients RUN SECONDS), then the stand-in stopped.
two_client_run() {
  local prefix=$1 script=$2 after=$3 seconds=$4
  shift 4
  run=$(mktemp -d "${TMPDIR:-/tmp}/lumen-$prefix-XXXXXX")
  make_data_folder "$run"
  if ! start_server "$run"; then
    echo "$flow_name: FAIL start: brisk-server was not ready within $exit_limit s (see $run/server.log)" >&2
    exit 1
  fi
  start_two_clients "$run" "$script" "$after" "$@"
  finish_two_clients "$run" "$seconds"
  stop_server
}

# check_relay SERVER_LOG: both avatars' Actions went through the match host.
check_relay() {
  local avatar sent
  for avatar in 1001 1003; do
    sent=$(sed -n "s/.*match 1: avatar $avatar sent \([0-9]*\) actions.*/\1/p" "$1" | tail -n 1)
    [ "${sent:-0}" -gt 0 ] || fail "relay: avatar $avatar sent no actions (see $1)"
  done
}

# check_zone_again SERVER_LOG AVATAR: back in the city after the match, the
# avatar's client entered the city's zone again (the stand-in's own record).
check_zone_again() {
  sed -n '/match 1 ended/,$p' "$1" | grep -q -F "avatar $2 entered instance I01" ||
    fail "back: avatar $2 did not enter the city's zone again after the match"
}

# check_server_errors SERVER_LOG: no ERROR or FATAL line of the stand-in.
check_server_errors() {
  if grep -E '^(ERROR|FATAL) Quarrow\.Server' "$1" >&2; then
    fail "server errors: server.log holds the ERROR or FATAL lines above"
  fi
}

# end_run TEXT: the flow's verdict. Passed, the run folder goes (kept with
# LUMEN_FLOW_KEEP=1) and "FLOW: TEXT" is printed; else the failures are
# counted and the run folder named.
end_run() {
  if [ "$failures" = 0 ]; then
    if [ -n "${LUMEN_FLOW_KEEP:-}" ]; then echo "$flow_name: run folder kept: $run"; else rm -rf "$run"; fi
    echo "$flow_name: $1"
    exit 0
  fi
  echo "$flow_name: $failures failure(s); run folder kept: $run" >&2
  exit 1
}

# The race checks of a window (race-flow.sh gl and lobby-screen.sh): the
# points a race's state file projects (Scripts/Race/RaceSample.lua) read in
# a capture of the window.
# race_sport SPORT: a race sport's match code, module, the colours of Ada's
# racer and Bea's (r, g, b, yellow or white; see frame_shown) and of the
# track: Ada, the lower avatar id, races lane 0, Bea lane 1, and each looks
# the same on both screens. False for another sport.
race_sport() {
  case "$1" in
    Ski) match_code=MSw module=Alpena ada_colour=r bea_colour=y track_colour=w ;;
    Bobsleigh) match_code=MSj module=Sledra ada_colour=r bea_colour=y track_colour=b ;;
    Athletics) match_code=MSl module=Strida ada_colour=b bea_colour=y track_colour=r ;;
    *)
      echo "$flow_name: FAIL start: unknown race sport \"$1\" (Ski, Bobsleigh or Athletics)" >&2
      return 1
      ;;
  esac
  race=$1
  race_names A
}
# race_names ROLE: $own and $remote, the elements of the client's racer and
# of the other's in its state file, and their colours $own_colour and
# $remote_colour. The ski's local skier is always "Player"; the other sports
# name a lane's racer alike on both clients.
race_names() {
  own_colour=$([ "$1" = A ] && echo "$ada_colour" || echo "$bea_colour")
  remote_colour=$([ "$1" = A ] && echo "$bea_colour" || echo "$ada_colour")
  case "$race:$1" in
    Ski:*) own=Player remote=remoteSkier ;;
    Bobsleigh:A) own=sled remote=sledYellow ;;
    Bobsleigh:B) own=sledYellow remote=sled ;;
    Athletics:A) own=runnerBlue remote=runnerYellow ;;
    Athletics:B) own=runnerYellow remote=runnerBlue ;;
  esac
}

# gl_require TOOL...: a gl flow needs an X display and these tools; without
# them it skips (exit 77), or fails when Brisk_REQUIRE_GL=1 asks for the gl
# checks to run. Names the flow by $flow_name.
gl_require() {
  local missing=
  if [ -z "${DISPLAY:-}" ]; then
    missing="no X display (DISPLAY is not set)"
  else
    for tool in "$@"; do
      command -v "$tool" >/dev/null || { missing="$tool is missing (tools/install-deps.sh installs it)"; break; }
    done
  fi
  [ -z "$missing" ] && return 0
  if [ "${Brisk_REQUIRE_GL:-}" = 1 ]; then
    echo "$flow_name: FAIL start: $missing (Brisk_REQUIRE_GL=1)" >&2
    exit 1
  fi
  echo "$flow_name: skipped: $missing"
  exit 77
}

# The last frames a capture may show (under load a frame takes a while).
frames_read=20
# frame_box STATE [FIRST WIDTH]: the crop WxH+X+Y of the window around the
# points of the state's last frames (8 pixels about each), or nothing. A frame
# line has its first point at fields FIRST and FIRST + 1 (4 unless given),
# then one point every WIDTH fields (4 unless given), each at the second and
# third field of its group.
frame_box() {
  grep '^frame' "$1" | tail -n "$frames_read" | awk -v f="${2:-4}" -v w="${3:-4}" '
    function add(x, y) {
      if (x < 0 || y < 0 || x >= 640 || y >= 480) return
      if (!any || x < x0) x0 = x; if (!any || x > x1) x1 = x
      if (!any || y < y0) y0 = y; if (!any || y > y1) y1 = y
      any = 1
    }
    { add($f, $(f + 1)); for (i = f + 2; i + w - 1 <= NF; i += w) add($(i + 1), $(i + 2)) }
    END {
      if (!any) exit
      x0 = x0 < 8 ? 0 : x0 - 8; y0 = y0 < 8 ? 0 : y0 - 8
      x1 = x1 + 8 > 639 ? 639 : x1 + 8; y1 = y1 + 8 > 479 ? 479 : y1 + 8
      printf "%dx%d+%d+%d\n", x1 - x0 + 1, y1 - y0 + 1, x0, y0
    }'
}

# frame_shown STATE DUMP X+Y: the latest of the state's frames whose points the
# capture (DUMP, ImageMagick's txt: of its crop at X+Y) shows: the track's colour within 2
# pixels of its point, each racer's within 6 of his, both racers in the window
# $min_apart pixels or more apart (40 unless set) and the remote one 20 units
# or more from x $start_x.
# Prints "shown STEP TX TY OX OY RX RY REMOTE_X (R,G,B)_at_X,Y" (the remote
# racer's pixel found), or what the latest
# frame with both racers placed so showed instead, or nothing.
frame_shown() {
  awk -v own="$own" -v remote="$remote" -v kt="$track_colour" -v ko="$own_colour" -v kr="$remote_colour" \
    -v start="${start_x:-0}" -v at="$3" -v last="$frames_read" -v apart="${min_apart:-40}" '
    function is(k, r, g, b) {
      if (k == "r") return r >= 64 && r >= g + 48 && r >= b + 48
      if (k == "g") return g >= 64 && g >= r + 48 && g >= b + 48
      if (k == "b") return b >= 64 && b >= r + 48 && b >= g + 48
      if (k == "y") return r >= 90 && g >= 75 && b + 60 <= g
      if (k == "w") return r >= 150 && g >= 150 && b >= 150
      return 0
    }
    function near(x, y, radius, k,   dx, dy) {
      for (dx = -radius; dx <= radius; dx++)
        for (dy = -radius; dy <= radius; dy++)
          if (((x + dx) "," (y + dy)) in pix && is(k, R[(x + dx) "," (y + dy)], G[(x + dx) "," (y + dy)], B[(x + dx) "," (y + dy)])) {
            hit = (x + dx) "," (y + dy)
            return 1
          }
      return 0
    }
    function inside(x, y) { return x >= 6 && x < 634 && y >= 6 && y < 474 }
    BEGIN { split(at, offset, "+") }
    FNR == NR {
      if ($1 == "frame") {
        n++; step[n] = $2; tx[n] = $4; ty[n] = $5
        for (i = 6; i + 3 <= NF; i += 4) {
          if ($i == own) { ox[n] = $(i + 1); oy[n] = $(i + 2) }
          if ($i == remote) { rx[n] = $(i + 1); ry[n] = $(i + 2); rw[n] = $(i + 3) }
        }
      }
      next
    }
    /^#/ { next }
    {
      split($1, xy, /[,:]/)
      c = $2; gsub(/[()]/, "", c); split(c, v, ",")
      k = (xy[1] + offset[1]) "," (xy[2] + offset[2]); pix[k] = 1; R[k] = v[1] + 0; G[k] = v[2] + 0; B[k] = v[3] + 0
    }
    END {
      for (f = n; f >= 1 && f > n - last; f--) {
        if (!(f in ox) || !(f in rx) || !inside(ox[f], oy[f]) || !inside(rx[f], ry[f])) continue
        if ((rx[f] - ox[f]) ^ 2 + (ry[f] - oy[f]) ^ 2 < apart * apart) continue
        d = rw[f] - start; if (d < 20 && d > -20) continue
        t = near(tx[f], ty[f], 2, kt); o = near(ox[f], oy[f], 6, ko); r = near(rx[f], ry[f], 6, kr)
        if (t && o && r) {
          printf "shown %d %d %d %d %d %d %d %s (%d,%d,%d)_at_%s\n", step[f], tx[f], ty[f], ox[f], oy[f], rx[f], ry[f], rw[f], R[hit], G[hit], B[hit], hit
          exit
        }
        if (!told) {
          told = 1
          why = "at step " step[f] ":"
          if (!t) why = why " no track colour near " tx[f] "," ty[f]
          if (!o) why = why " no " own " colour near " ox[f] "," oy[f]
          if (!r) why = why " no " remote " colour near " rx[f] "," ry[f]
        }
      }
      if (told) print why
    }' "$1" "$2"
}

# final_places FILE (a bobsleigh race of two): both clients' last states of
# a race (RUN/ROLE/FILE) show each sled at the same place: the remote sled
# in one client within a unit (a centimetre) of the own sled in the
# other's, past the finish line (x 900) and on the ice, which ends 1087
# units down the track.
final_places() {
  local name on_a on_b place
  for name in sled sledYellow; do
    on_a=$(sed -n "s/^competitor $name [-0-9]* [-0-9]* \([-0-9.]* [-0-9.]* [-0-9.]*\) finished .*/\1/p" "$run/A/$1" 2>/dev/null)
    on_b=$(sed -n "s/^competitor $name [-0-9]* [-0-9]* \([-0-9.]* [-0-9.]* [-0-9.]*\) finished .*/\1/p" "$run/B/$1" 2>/dev/null)
    echo "$flow_name: $sport: $1: the sled $name at its end: on client A at ${on_a:-?}, on client B at ${on_b:-?}"
    if [ -z "$on_a" ] || [ -z "$on_b" ]; then
      fail "end: a client's $1 holds no finished $name (see $run/A/$1, $run/B/$1)"
    elif ! awk -v a="$on_a" -v b="$on_b" 'BEGIN { split(a, p, " "); split(b, q, " ")
        exit !((p[1] - q[1]) ^ 2 + (p[2] - q[2]) ^ 2 + (p[3] - q[3]) ^ 2 <= 1) }'; then
      fail "end: the clients show the finished sled $name at different places ($1): A at $on_a, B at $on_b"
    else
      for place in "$on_a" "$on_b"; do
        awk -v a="$place" 'BEGIN { split(a, p, " "); exit !(p[1] >= 900 && p[1] <= 1087) }' ||
          fail "end: the finished sled $name at $place ($1) is not between the finish line and the end of the ice"
      done
    fi
  done
}

# look_at_end FILE [SEEN] (windows): once both finished, a capture of each
# window shows both racers at the points its client projects from their
# last places (frame_shown of the last frame only, the sleds' colours
# 14 pixels apart or more); then RUN/ROLE/SEEN is written, for a flow
# that waits for it before it leaves.
look_at_end() {
  local file=$1 seen=${2:-} role box found end=$((SECONDS + 120)) window step tx ty ox oy rx ry remote_x remote_seen
  local -A done=()
  for role in A B; do
    until grep -q -e '^state Result' "$run/$role/$file" 2>/dev/null; do
      if [ "$SECONDS" -ge "$end" ] || ! kill -0 "${client[$role]}" 2>/dev/null; then
        fail "end: client $role's race ($file) never showed its result"
        [ -n "$seen" ] && touch "$run/A/$seen" "$run/B/$seen"
        return
      fi
      sleep 0.1
    done
  done
  while [ "${done[A]:-}${done[B]:-}" != 11 ]; do
    for role in A B; do
      [ -n "${done[$role]:-}" ] && continue
      window=$(xdotool search --onlyvisible --pid "${client[$role]}" 2>/dev/null | head -n 1)
      # A module's new window opens at the display's corner: side by side
      # again, neither over the other.
      [ -n "$window" ] && xdotool windowmove --sync "$window" $([ "$role" = A ] && echo 0 || echo 640) 0 >/dev/null 2>&1
      if [ -n "$window" ] && xdotool windowraise "$window" 2>/dev/null &&
        xwd -silent -id "$window" -out "$run/$role/end.xwd" 2>/dev/null; then
        race_names "$role"
        box=$(frames_read=1 frame_box "$run/$role/$file")
        found=
        [ -n "$box" ] && convert "xwd:$run/$role/end.xwd" -crop "$box" -depth 8 txt:- >"$run/$role/end.txt" 2>/dev/null &&
          found=$(frames_read=1 start_x=-950 min_apart=14 frame_shown "$run/$role/$file" "$run/$role/end.txt" "${box#*+}")
        case "$found" in
          shown*)
            read -r _ step tx ty ox oy rx ry remote_x remote_seen <<<"$found"
            echo "$flow_name: $sport: $file: client $role's window at the end shows its sled $own at $ox,$oy and the other's, $remote, at $rx,$ry (${remote_seen//_/ }), x $remote_x"
            done[$role]=1
            rm -f "$run/$role/end.xwd" "$run/$role/end.txt"
            [ -n "$seen" ] && touch "$run/$role/$seen"
            continue
            ;;
        esac
      fi
      if [ "$SECONDS" -ge "$end" ]; then
        [ -f "$run/$role/end.xwd" ] && convert "xwd:$run/$role/end.xwd" "$run/$role/end.png" 2>/dev/null
        fail "end: no capture of client $role's window after the finish showed both sleds at their projected points ($file): ${found:-its last frame has not both racers in the window, 14 pixels apart or more} (see $run/$role/end.png)"
        done[$role]=1
        [ -n "$seen" ] && touch "$run/$role/$seen"
      fi
    done
    sleep 0.2
  done
}
