#!/usr/bin/env bash
# A race sport's flow of two clients: Ada's and Bea's, headless, against one
# brisk-server, through login, the city zone and the sport's lobby to the
# sample race, each client's racer driven by the automatic driver, to its
# result and both back in the city (ball-flow.lua goes the same way for the
# races). Then the logs: each client saw the other racer move by the moves
# that came over the match host, and its engine showed him where his own
# client's engine had him at the same date (both clients' tracks of the
# elements); both clients logged both racers' finish times and the same
# result, whose order follows the times; each claimed time is the one the
# stand-in measured; the stand-in relayed both clients' moves and ranked
# the times. The bobsleigh races twice in the session (the second race
# through the lobby again): after each race both clients' last states show
# each sled at the same place, past the line and on the ice (with "gl",
# captures of both windows show both sleds at the points projected from
# those places).
#   race-flow.sh SOURCE_DIR BUILD_DIR Ski|Bobsleigh|Athletics [gl]
# With "gl" both clients draw in 640x480 windows side by side under the
# caller's X display (OpenGL); while they race, captures of Ada's window are
# read at the points her client projects: the track, her own racer and Bea's,
# the remote racer whose place comes from Bea's moves (the colours of the
# sport's models). Without a display it skips (77) unless Brisk_REQUIRE_GL=1.
# Exit status 0 when every check holds; the run folder of a failed run is
# kept and named. Both clients' finish times are printed.
set -u
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
sport=${3:-Bobsleigh}
gl=${4:-}
here="$src/server/tests/flow"
# Every wait has this ceiling in all; a busy machine only makes it slower.
deadline=$((SECONDS + ${LUMEN_FLOW_TIME_LIMIT:-300}))
declare -A racer=([A]='Ada Quill' [B]='Bea Strand')

flow_name=race-flow
# shellcheck source=flow-common.sh
source "$here/flow-common.sh"
check_programs LumenfieldPark brisk-server brisk-command
# Each client's racers and their colours (race_names), the track's colour.
race_sport "$sport" || exit 1

flow_env=(LUMEN_FLOW_SPORT="$sport" LUMEN_CONNECTED_MODE=0)
# The bobsleigh races twice in the session: the second race from the lobby
# again, whose end is checked as the first one's.
[ "$sport" = Bobsleigh ] && flow_env+=(LUMEN_FLOW_RACES=2)
# The skiers' automatic drivers go wide of the second gate: both times then
# hold a penalty, which the timing check below takes apart.
[ "$sport" = Ski ] && flow_env+=(Brisk_SAMPLE_MISS_GATE=2)
if [ "$gl" = gl ]; then
  flow_name=race-flow-gl
  gl_require xdotool xwd convert
  flow_env+=(DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null
    LIBGL_ALWAYS_SOFTWARE="${LIBGL_ALWAYS_SOFTWARE:-1}" LUMEN_FLOW_GL=1 Brisk_SAMPLE_WIDTH=640 Brisk_SAMPLE_HEIGHT=480)
  client_args=(--render-api d3d9 --window --width 640 --height 480)
fi

# While both race: Ada's window captured until it shows the track, her racer
# and Bea's at their projected points, Bea's 40 pixels or more from hers on
# screen (frame_shown of flow-common.sh).
look_at_race() {
  race_names A
  local state="$run/A/state" window_a window_b shot="$run/A/race.png" end
  local ox oy rx ry tx ty seen= start_x remote_x found step remote_seen
  end=$((SECONDS + ${LUMEN_FLOW_TIME_LIMIT:-300}))
  local apart= d
  until grep -q '^state Racing' "$state" 2>/dev/null; do
    # How far apart the countdown shows both racers, on screen.
    d=$(awk -v own="$own" -v remote="$remote" '$1 == "state" && $2 != "Countdown" { exit }
      $1 == "competitor" && $2 == own { ox = $3; oy = $4 }
      $1 == "competitor" && $2 == remote { rx = $3; ry = $4 }
      END { if (ox != "" && rx != "" && ox >= 0 && rx >= 0) print int(sqrt((ox - rx) ^ 2 + (oy - ry) ^ 2)) }' "$state" 2>/dev/null)
    [ -n "$d" ] && apart=$d
    if [ "$SECONDS" -ge "$end" ] || ! kill -0 "${client[A]}" 2>/dev/null ||
      grep -q -e '^state Result' -e '^state Shown' "$state" 2>/dev/null; then
      fail "window: client A's race never ran (see $state, $run/A/client.log)"
      return
    fi
    sleep 0.1
  done
  # At the start the skiers stand side by side, not one on the other (the
  # sleds start in one narrow track, 18 px apart, side by side too).
  echo "$flow_name: $sport: client A's countdown shows its racers ${apart:-?} px apart"
  if [ "$sport" = Ski ] && [ -n "$apart" ] && [ "$apart" -lt 30 ]; then
    fail "start: client A's countdown shows $own and $remote ${apart} px apart, one on the other"
  fi
  # Both windows are shown by the race (the countdown runs in them).
  until window_a=$(xdotool search --onlyvisible --pid "${client[A]}" 2>/dev/null | head -n 1) &&
    window_b=$(xdotool search --onlyvisible --pid "${client[B]}" 2>/dev/null | head -n 1) &&
    [ -n "$window_a" ] && [ -n "$window_b" ]; do
    if [ "$SECONDS" -ge "$end" ] || grep -q -e '^state Result' -e '^state Shown' "$state" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  if [ -z "$window_a" ]; then
    fail "window: xdotool finds no shown window of client A"
    return
  fi
  xdotool windowmove --sync "$window_a" 0 0 >/dev/null 2>&1 || true
  [ -n "$window_b" ] && { xdotool windowmove --sync "$window_b" 640 0 >/dev/null 2>&1 || true; }
  # Where the remote racer stood at the go: the capture waits until his
  # moves have taken him 20 units or more from there.
  start_x=$(sed -n "s/^competitor $remote [-0-9]* [-0-9]* \([-0-9.]*\) .*/\1/p" "$state" | head -n 1)
  while :; do
    if grep -q '^state Racing' "$state" 2>/dev/null &&
      xwd -silent -id "$window_a" -out "$run/A/race.xwd" 2>/dev/null; then
      # The state after the capture: its last frames' points include the
      # frame the capture shows. Only the pixels around them are read.
      cp "$state" "$run/A/state.seen"
      found=""
      box=$(frame_box "$run/A/state.seen")
      if [ -n "$box" ] && convert "xwd:$run/A/race.xwd" -crop "$box" -depth 8 txt:- >"$run/A/race.txt" 2>/dev/null; then
        found=$(frame_shown "$run/A/state.seen" "$run/A/race.txt" "${box#*+}")
      fi
      case "$found" in
        shown*)
          read -r _ step tx ty ox oy rx ry remote_x remote_seen <<<"$found"
          echo "$flow_name: $sport: client A's window shows, as at step $step, the track at $tx,$ty, its racer $own at $ox,$oy and the remote racer $remote at $rx,$ry (${remote_seen//_/ }), moved from x $start_x to $remote_x"
          convert "xwd:$run/A/race.xwd" "$shot" 2>/dev/null
          rm -f "$run/A/race.xwd" "$run/A/race.txt"
          return
          ;;
        *) [ -n "$found" ] && seen=" $found" ;;
      esac
    elif grep -q -e '^state Result' -e '^state Shown' "$state" 2>/dev/null || [ "$SECONDS" -ge "$end" ] ||
      ! kill -0 "${client[A]}" 2>/dev/null; then
      [ -f "$run/A/race.xwd" ] && convert "xwd:$run/A/race.xwd" "$shot" 2>/dev/null
      fail "window: the race ended before a capture of client A's window showed the track and both racers at their projected points:${seen:- no frame with both racers in the window, 40 pixels apart or more, the remote one moved} (see $run/A/race.png, $run/A/state.seen)"
      return
    fi
    sleep 0.05
  done
}

# remote_motion ROLE: the remote racer in the states the client ROLE wrote,
# its last frames (a frame apart in game time when their steps differ):
# while he races (moved 20 units or more from where he stood, his finish
# step not reached) he is at another place in each frame than in the one
# before, also once the client's own racer has finished. Prints
# "moving FRAMES AFTER STILL OPEN [FIRST]": the frames judged, those after
# the own finish that showed him moving, those that showed him standing (a
# racer whose moves stopped coming, as under a heavy load, stops after a
# while), the frames judged after the own finish (none when the two crossed
# the line within a frame or two of each other) and the first standing one.
remote_motion() {
  race_names "$1"
  local other=B
  [ "$1" = B ] && other=A
  # A finish with penalties comes after the crossing: a racer stands from the
  # step he crossed the line at, which his own client logged.
  crossed_at() {
    grep -o "race: ${racer[$1]} raced [0-9.]* s (step [0-9]*) and has" "$run/$1/client.log" 2>/dev/null |
      tail -n 1 | sed -E 's/.*\(step ([0-9]+)\).*/\1/'
  }
  # A bobsleigh's remote sled that crossed the line on this screen stops
  # there and waits for his last move (a stalled client's moves come late,
  # and this screen's physics may take it there first): standing past the
  # line (x 900) is not judged.
  local line=""
  [ "$module" = Sledra ] && line=900
  awk -v own="$own" -v remote="$remote" -v ownCrossed="$(crossed_at "$1")" -v crossed="$(crossed_at "$other")" \
    -v line="$line" '
    $1 == "competitor" && $2 == own && $(NF - 1) == "finished" { ownEnd = $NF }
    $1 == "competitor" && $2 == remote { if ($(NF - 1) == "finished") remoteEnd = $NF }
    END {
      if (crossed != "" && (remoteEnd == "" || crossed + 0 < remoteEnd + 0)) remoteEnd = crossed
      if (ownCrossed != "" && (ownEnd == "" || ownCrossed + 0 < ownEnd + 0)) ownEnd = ownCrossed
    }
    $1 == "frame" {
      n++; step[n] = $2
      for (i = 6; i + 3 <= NF; i += 4) if ($i == remote) x[n] = $(i + 3)
    }
    END {
      start = x[1]
      for (f = 2; f <= n; f++) {
        if (step[f] == step[f - 1] || !(f in x) || !((f - 1) in x)) continue
        if (remoteEnd != "" && step[f] >= remoteEnd) continue
        d = x[f - 1] - start; if (d < 20 && d > -20) continue
        if (line != "" && x[f - 1] >= line + 0) continue
        judged++
        late = ownEnd != "" && step[f] > ownEnd
        if (late) open++
        if (x[f] == x[f - 1]) { still++; if (!first) first = "step " step[f] ": x " x[f] }
        else if (late) after++
      }
      printf "moving %d %d %d %d %s\n", judged, after, still, open, first
    }' "$run/$1/state" 2>/dev/null
}

# remote_view OWN VIEW ID: the racer ID in the track VIEW (the other
# client's engine) against the track OWN (his own client's), at each date
# of VIEW within OWN's up to his finish there (his last move), OWN's places
# between two frames taken on the line between them. A frame of more than
# 60 ms on either client is a stall of the busy machine: the stalled client
# then catches up in one frame, and the other sled is pulled back to its
# pilot from where the stall left it, which takes about as long again; the
# dates from the stall's start to that long after its end are passed over.
# Prints "FRAMES OVER FAR
# WORST AT": the frames judged, those more than 250 ms of his run (or 30
# units) off, those more than a second of it (or 120 units), the worst
# distance and its date.
remote_view() {
  awk -v id="$3" '
    FNR == 1 { f++ }
    $1 != "r" || $3 != id { next }
    f == 1 {
      n++; t[n] = $2; x[n] = $4; y[n] = $5; z[n] = $6
      if (n > 1 && (x[n] != x[n - 1] || y[n] != y[n - 1] || z[n] != z[n - 1])) moved = $2
      if (n > 1 && t[n] - t[n - 1] > 60) { stalls++; from[stalls] = t[n - 1]; to[stalls] = 2 * t[n] - t[n - 1] }
      next
    }
    {
      gap = $2 - seen; seen = $2
      if (gap > 60 && gap < $2) recovered = $2 + gap
      if (n < 2 || $2 < t[1] || $2 > moved || $2 <= recovered) next
      for (k = 1; k <= stalls && !($2 >= from[k] && $2 <= to[k]); k++);
      if (k <= stalls) next
      d = $2
      while (j < n - 1 && t[j + 1] <= d) j++
      if (j < 1) j = 1
      if (t[j + 1] - t[j] > 60) next
      w = t[j + 1] > t[j] ? (d - t[j]) / (t[j + 1] - t[j]) : 0
      px = x[j] + w * (x[j + 1] - x[j]); py = y[j] + w * (y[j + 1] - y[j]); pz = z[j] + w * (z[j + 1] - z[j])
      # His speed (units a ms) over the 200 ms of his own run about then.
      for (a = j; a > 1 && t[a] > d - 100; a--);
      for (b = j + 1; b < n && t[b] < d + 100; b++);
      v = t[b] > t[a] ? sqrt((x[b] - x[a]) ^ 2 + (y[b] - y[a]) ^ 2 + (z[b] - z[a]) ^ 2) / (t[b] - t[a]) : 0
      e = sqrt(($4 - px) ^ 2 + ($5 - py) ^ 2 + ($6 - pz) ^ 2)
      judged++
      if (e > 30 && e > 250 * v) over++
      if (e > 120 && e > 1000 * v) far++
      if (e > worst) { worst = e; at = d }
    }
    END { printf "%d %d %d %.0f %d\n", judged, over, far, worst, at }' "$1" "$2" 2>/dev/null
}

# The run: the stand-in, both clients through the lobby to the race (Ada's
# window looked at while they race, with gl), their results and back.
run=$(mktemp -d "${TMPDIR:-/tmp}/lumen-race-XXXXXX")
make_data_folder "$run"
if ! start_server "$run"; then
  echo "$flow_name: FAIL start: brisk-server was not ready within $exit_limit s (see $run/server.log)" >&2
  exit 1
fi
start_two_clients "$run" ball-flow.lua "" "${flow_env[@]}"
if [ "$gl" = gl ]; then
  look_at_race
  if [ "$sport" = Bobsleigh ]; then
    look_at_end state final-seen
    look_at_end state2 final-seen2
  fi
fi
finish_two_clients "$run" 10
stop_server

a="$run/A/client.log"
b="$run/B/client.log"
s="$run/server.log"
# A racer's finish line ("NAME finished in T s (step N)") in a client's log.
finish_of() { grep -o "race: $2 finished in [0-9.]* s (step [0-9]*)" "$1" 2>/dev/null | tail -n 1; }
# The result's lines, "1. NAME T s" and "2. NAME T s".
result_of() { grep -o 'race: [12]\. .* [0-9.]* s$' "$1" 2>/dev/null | tail -n 2; }

if [ -f "$a" ] && [ -f "$b" ]; then
  position=()
  expect lobby "$s" "game 1 created for $sport"
  expect lobby "$s" "game 1 started on $match_code"
  for role in A B; do
    log="$run/$role/client.log"
    # The module opens its menu, its main menu at the base of the stack; the
    # race runs in its in-game state.
    expect race "$log" "brisk.lua loaded ("
    expect race "$log" 'Pushing "MainMenu" on root stack'
    expect race "$log" "race: from the menu to the in-game state"
    expect race "$log" "race: $module: automatic driver"
    expect race "$log" "race: start load"
    expect race "$log" "race: start date in"
    expect race "$log" "race: $module race: go"
    expect_each race "$log" "race: ${racer[A]} finished in " "race: ${racer[B]} finished in "
    expect race "$log" "race: $module race: result"
    expect "back in the city" "$log" "We are back from a sport, going to screen 0"
  done
  expect_each result "$s" "match 1 result from avatar 1001: finish in " "match 1 result from avatar 1003: finish in "
  # Both racers ranked (equal times share the place).
  for id in 1001 1003; do
    grep -q "match 1 rank [12]: avatar $id in " "$s" || fail "result: server.log ranks no avatar $id in match 1"
  done
  expect result "$s" "match 1 ended"
  # Moves went both ways through the relay.
  check_relay "$s"
  check_zone_again "$s" 1001
  check_zone_again "$s" 1003

  # Both racers' times on both clients. The other client's line is the
  # racer's own claim come over the match host, so the two cannot differ
  # unless the relay garbles it: what each client saw of the other racer is
  # judged below (remote_view), against the racer's own engine.
  for name in "${racer[A]}" "${racer[B]}"; do
    on_a=$(finish_of "$a" "$name")
    on_b=$(finish_of "$b" "$name")
    echo "race-flow: $sport, $name: client A: \"${on_a#race: }\", client B: \"${on_b#race: }\""
    [ -n "$on_a" ] || fail "times: client A logged no finish of $name"
    [ "$on_a" = "$on_b" ] || fail "times: the clients disagree on $name's finish"
  done
  # Each racer where the other client's engine showed him, against where
  # his own engine had him at the same date on the shared clock (both
  # clients' "track", ball-flow.lua), up to his finish: off by no more than
  # 250 ms of his run (30 units standing) in 9 frames of 10, never by a
  # second of it.
  for id in 1001 1003; do
    own_role=A view_role=B name=${racer[A]}
    [ "$id" = 1003 ] && own_role=B view_role=A name=${racer[B]}
    read -r judged over far worst worst_at <<<"$(remote_view "$run/$own_role/track" "$run/$view_role/track" "$id")"
    echo "race-flow: $sport, $name on client $view_role's engine: ${judged:-0} frames against client $own_role's," \
      "${over:-0} more than 250 ms of the run off, the worst ${worst:-?} units at ${worst_at:-?}"
    if [ "${judged:-0}" -lt 20 ]; then
      fail "remote: client $view_role's engine showed $name in ${judged:-0} frames of the race (see $run/$view_role/track)"
    elif [ "$far" -gt 0 ] || [ $((over * 10)) -gt "$judged" ]; then
      fail "remote: client $view_role's engine showed $name away from where client $own_role's had the racer: $over of $judged frames more than 250 ms of the run off, $far more than a second, the worst $worst units at $worst_at"
    fi
  done
  # Each claimed time, less its racer's penalties, is the time the stand-in
  # measured from the start to the result: never longer (beyond a step and
  # the clocks' skew), nor much shorter (the result's way to the stand-in).
  for id in 1001 1003; do
    role=A name=${racer[A]}
    [ "$id" = 1003 ] && role=B name=${racer[B]}
    read -r claimed measured < <(sed -nE "s/.*match 1 result from avatar $id: finish in ([0-9.]+) s, ([0-9]+) ms after the start.*/\1 \2/p" "$s" | tail -n 1)
    penalty=$(grep -o "race: $name raced [0-9.]* s (step [0-9]*) and has [0-9.]* s of penalties" "$run/$role/client.log" |
      tail -n 1 | sed -E 's/.* has ([0-9.]+) s .*/\1/')
    penalty=${penalty:-0}
    echo "race-flow: $sport, $name: claimed ${claimed:-?} s with ${penalty} s of penalties, ${measured:-?} ms after the start"
    if [ -z "${claimed:-}" ]; then
      fail "timing: the stand-in logged no timed result of avatar $id"
    elif ! awk -v c="$claimed" -v p="$penalty" -v m="$measured" 'BEGIN { d = c - p - m / 1000; exit !(d <= 0.1 && d >= -0.5) }'; then
      fail "timing: $name claimed $claimed s ($penalty s of penalties) for a race of $measured ms"
    fi
  done
  if [ "$sport" = Ski ]; then
    for role in A B; do
      grep -q "race: ${racer[$role]} missed gate 2: +" "$run/$role/client.log" ||
        fail "penalty: client $role's skier did not miss the second gate"
      grep -q "race: ${racer[$role]} raced [0-9.]* s (step [0-9]*) and has 1.000 s of penalties" "$run/$role/client.log" ||
        fail "penalty: client $role's time holds no penalty for the missed gate (its race: $(grep -o -e "race: ${racer[$role]} missed gate [0-9]*" -e "race: ${racer[$role]} raced .*" -e "Skier fell" -e "Reached distance difference limit ! [0-9.]*" "$run/$role/client.log" | sed 's/^race: //' | tr '\n' ';'))"
    done
  fi
  # The same result on both sides, in the order of the times.
  result_a=$(result_of "$a")
  [ "$result_a" = "$(result_of "$b")" ] || fail "result: the clients' results differ"
  printf '%s\n' "$result_a" | sed 's/^race: /race-flow: result: /'
  times=$(printf '%s\n' "$result_a" | sed -E 's/.* ([0-9.]+) s$/\1/')
  [ "$(printf '%s\n' "$times" | wc -l)" = 2 ] || fail "result: not two racers in the result"
  [ "$(printf '%s\n' "$times" | sort -g)" = "$times" ] || fail "result: its order does not follow the times"
  # Each client saw the other racer come down the track by his moves.
  for role in A B; do
    other=B
    [ "$role" = B ] && other=A
    seen=$(grep -o "race: ${racer[$other]} (remote) last seen at [-0-9.]* " "$run/$role/client.log" | tail -n 1 |
      sed -E 's/.* at ([-0-9.]+) $/\1/')
    if [ -z "$seen" ]; then
      fail "remote: client $role did not show ${racer[$other]} as the remote racer"
    elif ! awk -v x="$seen" 'BEGIN { exit !(x > 0) }'; then
      fail "remote: client $role saw ${racer[$other]} last at x $seen, not down the track"
    fi
  done
  # What the labels read ("hud", ball-flow.lua), in each race of the
  # session: both boards alike, each skier's missed gate on both; and once a
  # client's racer finished while the other still ran, its screen said so
  # with his time, the clock stopped at it.
  waited=0
  for file in hud hud2; do
    [ -f "$run/A/$file" ] || continue
    board_a=$(awk -F'|' '$1 ~ /^h (Result|Shown) / && $3 ~ /^1\. / { b = $3 } END { print b }' "$run/A/$file")
    board_b=$(awk -F'|' '$1 ~ /^h (Result|Shown) / && $3 ~ /^1\. / { b = $3 } END { print b }' "$run/B/$file" 2>/dev/null)
    echo "race-flow: $sport: boards ($file): A \"$board_a\", B \"$board_b\""
    [ -n "$board_a" ] || fail "board: client A's labels show no result (see $run/A/$file)"
    [ "$board_a" = "$board_b" ] || fail "board: the clients' boards differ: A \"$board_a\", B \"$board_b\""
    if [ "$sport" = Ski ]; then
      for name in "${racer[A]}" "${racer[B]}"; do
        for role in A B; do
          board=$board_a
          [ "$role" = B ] && board=$board_b
          printf '%s\n' "$board" | grep -q "$name [0-9.]* s (1\.000 s penalty)" ||
            fail "board: client $role's board shows no penalty of $name: \"$board\""
        done
      done
    fi
    for role in A B; do
      # Each line while only this client's racer is through: "Finished: T s"
      # and the clock at T, T his logged finish.
      read -r lines bad first_bad time <<<"$(awk -F'|' '$1 ~ /^h Racing 1 0$/ { n++; t = $3
          if ($2 !~ ("^Finished: " t " s.*waiting for the others$")) { bad++; if (!first) first = NR }
          if (!time) time = t }
        END { printf "%d %d %s %s\n", n, bad, first ? first : "-", time ? time : "-" }' "$run/$role/$file")"
      [ "${lines:-0}" -gt 0 ] || continue
      waited=1
      echo "race-flow: $sport: client $role ($file): $lines label changes after its racer's finish at $time s"
      [ "${bad:-0}" = 0 ] ||
        fail "finished: client $role's labels do not say its racer finished at his time (line $first_bad of $run/$role/$file)"
      grep -q "race: ${racer[$role]} finished in $time s" "$run/$role/client.log" ||
        fail "finished: client $role's labels show $time s, not its racer's finish (see $run/$role/$file)"
    done
  done
  # Each client showed the other racer moving from frame to frame, not only
  # at his moves, and the one whose own racer finished first saw him go on
  # (when a frame of his came between the two finishes: on a loaded machine
  # one client's steps fall behind the shared clock that times the race, and
  # the two can cross within a frame of each other).
  went_on=0
  open_after=0
  for role in A B; do
    race_names "$role"
    motion=$(remote_motion "$role")
    echo "race-flow: $sport: client $role, the remote racer $remote in its last frames: ${motion:-no states}"
    case "$motion" in
      "moving "*)
        read -r _ judged after still open first <<<"$motion"
        [ "$judged" -ge 2 ] || fail "remote: client $role's last frames do not show $remote racing (see $run/$role/state)"
        # Shown only at his moves he would stand in most frames.
        [ $((still * 10)) -le "$judged" ] ||
          fail "remote: client $role showed $remote standing in $still of $judged frames, first at $first (see $run/$role/state)"
        [ "$after" -ge 1 ] && went_on=1
        open_after=$((open_after + open))
        ;;
      *) fail "remote: client $role wrote no race states (see $run/$role/state)" ;;
    esac
  done
  # Nor could a label say one was through while the other raced.
  if [ "$open_after" = 0 ]; then
    echo "race-flow: $sport: the racers crossed the line too close together for a frame between their finishes"
  else
    [ "$went_on" = 1 ] || fail "remote: no client showed the other racer moving on after its own racer finished"
    [ "$waited" = 1 ] || fail "finished: no client's labels were seen with its racer through and the other racing"
  fi
  # The course view follows Ada's runner: in her last frames (to her finish
  # and past it) he stands clear of the window's edges.
  if [ "$gl" = gl ] && [ "$sport" = Athletics ]; then
    race_names A
    edges=$(awk -v own="$own" '$1 == "frame" { for (i = 6; i + 3 <= NF; i += 4) if ($i == own) {
        n++; if ($(i + 1) < 30 || $(i + 1) > 610) { bad++; if (!first) first = "step " $2 " at " $(i + 1) } } }
      END { printf "%d %d %s\n", n, bad, first }' "$run/A/state")
    read -r judged cut first_cut <<<"$edges"
    echo "race-flow: $sport: client A's runner $own in its last $judged frames: $cut by the window's edges"
    [ "${judged:-0}" -ge 2 ] || fail "camera: client A wrote no frames of its runner (see $run/A/state)"
    [ "${cut:-0}" = 0 ] || fail "camera: client A's runner $own is cut by the window's edge in $cut frames, first $first_cut"
  fi
  # The other sled is pulled along by its moves, never put there, but for
  # its last move, which puts it where its own client stopped it (the
  # network thread's lines may come between the two).
  [ "$module" = Sledra ] && for role in A B; do
    teleports=$(awk '/race: .*.s last move: the sled placed there/ { placed = 1; next }
      /Teleport!/ { if (placed) placed = 0; else n++ } END { print n + 0 }' "$run/$role/client.log")
    [ "$teleports" = 0 ] || fail "remote: client $role teleported the other sled $teleports times"
  done
  # Once both finished, each client shows the other's sled where that one's
  # own client shows it, at the end of the track: in each race of the
  # session (state, state2).
  if [ "$module" = Sledra ]; then
    for file in state state2; do
      final_places "$file"
    done
  fi
  check_server_errors "$s"
else
  fail "logs: a client wrote no client.log in $run"
fi

end_run "passed ($sport, two clients)"
