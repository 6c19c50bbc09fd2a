#!/usr/bin/env bash
# From the city to a sport by the mouse alone: one brisk-server and two
# clients in 640x480 windows side by side under the caller's X display, Ada's
# (A) and Bea's (B), logged in by their start script (lobby-screen.lua),
# which only reports what the screens show and where. Then xdotool clicks at
# the widgets' places: A opens the city's sport list, picks the sport and
# creates a room; B picks the same sport and sees A's room in the list (a
# capture of B's window shows the room's row in its colour with its text);
# B joins, both players' pictures show in their teams' panels, B's picture
# dragged to A's full team is refused; both press Ready and A's client starts
# the game. Both load the sport's module and its level; in a race both race, the two
# racers learnt from the room (the session the city saved), and a capture of
# A's window shows the track's colour at the point the race projects it to.
#   lobby-screen.sh SOURCE_DIR BUILD_DIR Tennis|Basket|Ski|Bobsleigh|Athletics|Soccer
# Without a display it skips (77) unless Brisk_REQUIRE_GL=1. Exit status 0
# when every check holds; the run folder of a failed run is kept and named.
set -u
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
sport=${3:-Ski}
here="$src/server/tests/flow"
# The sport's module and match code, and for a race the track's colour
# (r, g, b or white, as race-flow.sh reads them).
track_colour=
case "$sport" in
  Tennis) module=Racqel match_code=MSc ;;
  Basket) module=Hoopra match_code=MSd ;;
  Soccer) module=Golara match_code=MSr ;;
  Ski) module=Alpena match_code=MSw track_colour=w ;;
  Bobsleigh) module=Sledra match_code=MSj track_colour=b ;;
  Athletics) module=Strida match_code=MSl track_colour=r ;;
  *)
    echo "lobby-screen: FAIL start: unknown sport \"$sport\"" >&2
    exit 1
    ;;
esac
deadline=$((SECONDS + ${LUMEN_FLOW_TIME_LIMIT:-360}))
flow_name=lobby-screen
# shellcheck source=flow-common.sh
source "$here/flow-common.sh"
check_programs LumenfieldPark brisk-server brisk-command

gl_skip() {
  if [ "${Brisk_REQUIRE_GL:-}" = 1 ]; then
    echo "$flow_name: FAIL start: $* (Brisk_REQUIRE_GL=1)" >&2
    exit 1
  fi
  echo "$flow_name: skipped: $*"
  exit 77
}
[ -n "${DISPLAY:-}" ] || gl_skip "no X display (DISPLAY is not set)"
for tool in xdotool xwd convert; do
  command -v "$tool" >/dev/null || gl_skip "$tool is missing (tools/install-deps.sh installs it)"
done
flow_env=(LUMEN_CONNECTED_MODE=0 DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" SDL_VIDEODRIVER=x11
  ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE="${LIBGL_ALWAYS_SOFTWARE:-1}" Brisk_SAMPLE_WIDTH=640
  Brisk_SAMPLE_HEIGHT=480)
client_args=(--render-api d3d9 --window --width 640 --height 480)

# Colours of deliverable/Interface/Arbor/Lobby.ui: a room's row, the two
# teams' player pictures, and the rows' text.
row_colour=47,111,176
team1_colour=63,111,208
team2_colour=208,64,64

# The client's report of ROLE (lobby-screen.lua), and one of its rectangles:
# "X Y W H COLLAPSED".
screen_of() { cat "$run/$1/screen" 2>/dev/null; }
rect_of() { screen_of "$1" | sed -n "s/^rect $2 //p" | head -n 1; }
shown() {
  local x y w h collapsed
  read -r x y w h collapsed <<<"$(rect_of "$1" "$2")"
  [ -n "${collapsed:-}" ] && [ "$collapsed" = 0 ] && [ "${w:-0}" -gt 0 ] && [ "${h:-0}" -gt 0 ]
}

# until_seen ROLE WHAT TEST...: waits for TEST (a command) to hold, at most
# $step_limit seconds (and until the deadline) and while the client runs; a
# failure names WHAT and the client's last report.
step_limit=${LUMEN_FLOW_STEP_LIMIT:-150}
until_seen() {
  local role=$1 what=$2 end=$((SECONDS + step_limit))
  shift 2
  until "$@"; do
    if ! in_time || [ "$SECONDS" -ge "$end" ] || ! kill -0 "${client[$role]}" 2>/dev/null || [ "$(step_of "$run/$role")" = failed ]; then
      fail "$what: client $role never got there (step $(step_of "$run/$role"); its screen: $(screen_of "$role" |
        grep -e '^phase' -e '^status' -e '^error' | tr '\n' ' '); see $run/$role/client.log)"
      return 1
    fi
    sleep 0.2
  done
}

# The client's window, found again each time (a module switch may make a
# new one); in $window.
find_window() {
  window=$(xdotool search --onlyvisible --pid "${client[$1]}" 2>/dev/null | head -n 1)
  [ -n "$window" ]
}

# click ROLE KEY: a press and a release, a few frames apart, in the middle
# of the widget's rectangle, the window raised first (no window manager
# gives it the focus).
click() {
  local role=$1 key=$2 x y w h collapsed
  read -r x y w h collapsed <<<"$(rect_of "$role" "$key")"
  if ! find_window "$role" || [ -z "${h:-}" ]; then
    fail "click: no window of client $role or no place of $key"
    return 1
  fi
  xdotool windowraise "$window" windowfocus --sync "$window" 2>/dev/null
  # The pointer stays on the widget: a frame that reads the release after a
  # move away sees it elsewhere. It leaves before a capture (away).
  xdotool mousemove --window "$window" $((x + w / 2)) $((y + h / 2)) sleep 0.3 mousedown 1 sleep 0.3 mouseup 1 sleep 0.3
}

# away ROLE: the pointer out of the widgets, so that no hovered colour shows
# in the next capture.
away() {
  find_window "$1" && xdotool mousemove --window "$window" 2 2
}

# drag ROLE FROM_KEY TO_KEY: pressed on one widget, moved in steps over a few
# frames, released on the other.
drag() {
  local role=$1 x y w h c tx ty tw th i
  read -r x y w h c <<<"$(rect_of "$role" "$2")"
  read -r tx ty tw th c <<<"$(rect_of "$role" "$3")"
  find_window "$role" || return 1
  xdotool windowraise "$window" windowfocus --sync "$window" 2>/dev/null
  x=$((x + w / 2)) y=$((y + h / 2)) tx=$((tx + tw / 2)) ty=$((ty + th / 2))
  xdotool mousemove --window "$window" "$x" "$y" sleep 0.3 mousedown 1 sleep 0.3
  for ((i = 1; i <= 8; i++)); do
    xdotool mousemove --window "$window" $((x + (tx - x) * i / 8)) $((y + (ty - y) * i / 8)) sleep 0.25
  done
  xdotool sleep 0.3 mouseup 1 sleep 0.3
}

# capture ROLE NAME: the window as X shows it, as ImageMagick's text of its
# pixels in $run/ROLE/NAME.txt (and NAME.png to look at).
capture() {
  local role=$1 name=$2
  find_window "$role" || return 1
  xwd -silent -id "$window" -out "$run/$role/$name.xwd" 2>/dev/null || return 1
  convert "xwd:$run/$role/$name.xwd" "$run/$role/$name.png" 2>/dev/null &&
    convert "$run/$role/$name.png" -depth 8 txt:- >"$run/$role/$name.txt" 2>/dev/null
  rm -f "$run/$role/$name.xwd"
}

# pixels_like ROLE NAME KEY COLOUR: how many pixels of the widget's rectangle
# are within 2 a channel of COLOUR (or, with COLOUR "text", light ones:
# every channel 150 or more).
pixels_like() {
  local x y w h c
  read -r x y w h c <<<"$(rect_of "$1" "$3")"
  awk -v x0="$x" -v y0="$y" -v x1=$((x + w)) -v y1=$((y + h)) -v want="$4" '
    BEGIN { n = 0; if (want != "text") split(want, c, ",") }
    /^#/ { next }
    {
      split($1, xy, /[,:]/)
      if (xy[1] < x0 || xy[1] >= x1 || xy[2] < y0 || xy[2] >= y1) next
      v = $2; gsub(/[()]/, "", v); split(v, p, ",")
      if (want == "text") { n += p[1] >= 150 && p[2] >= 150 && p[3] >= 150; next }
      like = 1
      for (i = 1; i <= 3; i++) if (p[i] - c[i] > 2 || c[i] - p[i] > 2) like = 0
      n += like
    }
    END { print n }' "$run/$1/$2.txt"
}

# shows ROLE NAME KEY COLOUR TEXT: a capture until the widget shows its
# colour over half its area and TEXT or more light (text) pixels.
shows() {
  local role=$1 name=$2 key=$3 colour=$4 least=$5 x y w h c area like text end=$((SECONDS + 60))
  read -r x y w h c <<<"$(rect_of "$role" "$key")"
  area=$(((${w:-0}) * (${h:-0})))
  away "$role"
  while :; do
    if capture "$role" "$name"; then
      like=$(pixels_like "$role" "$name" "$key" "$colour")
      text=$(pixels_like "$role" "$name" "$key" text)
      if [ "$area" -gt 0 ] && [ "$((like * 2))" -ge "$area" ] && [ "$text" -ge "$least" ]; then
        echo "$flow_name: $sport: client $role's $key at $x,$y ${w}x$h shows $like of $area pixels ($colour), $text of text"
        return 0
      fi
    fi
    if [ "$SECONDS" -ge "$end" ] || ! in_time; then
      fail "$name: client $role's $key at $x,$y ${w}x$h shows ${like:-no} pixels of ($colour) of $area, ${text:-no} of text (see $run/$role/$name.png)"
      return 1
    fi
    sleep 0.2
  done
}

# The race's own check: the track's colour within 2 pixels of the point the
# race projects it to, in a capture taken while it races. The capture shows
# one of the last frames the race wrote, whichever the load allowed: the
# points of the last few are tried, latest first.
track_shown() {
  local role=$1 state="$run/$1/state" seen="$run/$1/state.seen" end=$((SECONDS + 90)) found box
  while :; do
    if racing "$role" && find_window "$role" && xwd -silent -id "$window" -out "$run/$role/race.xwd" 2>/dev/null; then
      cp "$state" "$seen"
      # Only the pixels about the points are read.
      box=$(grep '^frame' "$seen" | tail -n 10 | awk '
        $3 == "track" && $4 >= 2 && $5 >= 2 && $4 < 638 && $5 < 478 {
          if (!n || $4 < x0) x0 = $4; if (!n || $4 > x1) x1 = $4
          if (!n || $5 < y0) y0 = $5; if (!n || $5 > y1) y1 = $5; n++ }
        END { if (n) printf "%dx%d+%d+%d\n", x1 - x0 + 5, y1 - y0 + 5, x0 - 2, y0 - 2 }')
      found=
      if [ -n "$box" ] &&
        convert "xwd:$run/$role/race.xwd" -crop "$box" +repage -depth 8 txt:- >"$run/$role/race.txt" 2>/dev/null; then
        found=$(awk -v kind="$track_colour" -v at="${box#*+}" '
          function is(r, g, b) {
            if (kind == "r") return r >= 64 && r >= g + 48 && r >= b + 48
            if (kind == "b") return b >= 64 && b >= r + 48 && b >= g + 48
            if (kind == "w") return r >= 150 && g >= 150 && b >= 150
            return 0
          }
          BEGIN { split(at, offset, "+") }
          FNR == NR { if ($1 == "frame" && $3 == "track") { n++; step[n] = $2; tx[n] = $4; ty[n] = $5 } next }
          /^#/ { next }
          {
            split($1, xy, /[,:]/); x = xy[1] + offset[1]; y = xy[2] + offset[2]
            v = $2; gsub(/[()]/, "", v); split(v, p, ",")
            if (is(p[1], p[2], p[3])) { hit[x "," y] = p[1] "," p[2] "," p[3] }
          }
          END {
            for (f = n; f >= 1 && f > n - 10; f--)
              for (dx = -2; dx <= 2; dx++)
                for (dy = -2; dy <= 2; dy++)
                  if (((tx[f] + dx) "," (ty[f] + dy)) in hit) {
                    printf "as at step %d, the track at %d,%d: (%s) at %d,%d\n", step[f], tx[f], ty[f],
                      hit[(tx[f] + dx) "," (ty[f] + dy)], tx[f] + dx, ty[f] + dy
                    exit
                  }
          }' "$seen" "$run/$role/race.txt")
      fi
      if [ -n "$found" ]; then
        convert "xwd:$run/$role/race.xwd" "$run/$role/race.png" 2>/dev/null
        rm -f "$run/$role/race.xwd"
        echo "$flow_name: $sport: client $role's window shows, $found"
        return 0
      fi
    fi
    if [ "$SECONDS" -ge "$end" ] || ! in_time || grep -q -e '^state Result' -e '^state Shown' "$state" 2>/dev/null; then
      [ -f "$run/$role/race.xwd" ] && convert "xwd:$run/$role/race.xwd" "$run/$role/race.png" 2>/dev/null
      fail "race: no capture of client $role's window while it raced showed the track's colour at the points of its last frames (see $run/$role/race.png, $seen)"
      return 1
    fi
    sleep 0.05
  done
}

run=$(mktemp -d "${TMPDIR:-/tmp}/lumen-lobby-XXXXXX")
make_data_folder "$run"
if ! start_server "$run"; then
  echo "$flow_name: FAIL start: brisk-server was not ready within 10 s (see $run/server.log)" >&2
  exit 1
fi
start_two_clients "$run" lobby-screen.lua "" "${flow_env[@]}"

in_city() { [ "$(screen_of "$1" | sed -n 's/^step //p')" = city ] && shown "$1" hudRoom; }
phase_is() { [ "$(screen_of "$1" | sed -n 's/^phase //p')" = "$2" ]; }
room_id() { screen_of "$1" | sed -n 's/^room id \([0-9]*\) .*/\1/p'; }
players_in_room() { [ "$(screen_of "$1" | grep -c '^player ')" = "$2" ]; }
listed() { screen_of B | grep -q "^room 1 $game "; }
in_sport() { [ "$(step_of "$run/$1")" = sport ]; }
racing() { grep -q '^state Racing' "$run/$1/state" 2>/dev/null; }
# The sport's level loaded after the switch to its module.
level_loaded() {
  sed -n "/GAF - Switching initializer ($module)/,\$p" "$run/$1/client.log" 2>/dev/null | grep -q "Ending 'LoadLevel "
}

steps() {
  until_seen A "the city" in_city A || return
  until_seen B "the city" in_city B || return
  for role in A B; do
    find_window "$role" && xdotool windowmove --sync "$window" $([ "$role" = A ] && echo 0 || echo 640) 0 >/dev/null 2>&1
  done
  # A: the sport list, the sport, a room.
  click A hudRoom && until_seen A "the sport list" shown A "sport$sport" || return
  click A "sport$sport" && until_seen A "the lobby" phase_is A lobby || return
  click A lobbyCreate && until_seen A "the room created" phase_is A room || return
  game=$(room_id A)
  echo "$flow_name: $sport: client A created room $game"
  # B: the same sport; A's room in its list, and on its screen.
  click B hudRoom && until_seen B "the sport list" shown B "sport$sport" || return
  click B "sport$sport" && until_seen B "the lobby" phase_is B lobby || return
  until_seen B "A's room $game in the list" listed || return
  shows B rooms lobbyRoom1 "$row_colour" 20 || return
  # B joins: each client shows both players in their teams' panels.
  click B lobbyRoom1 && until_seen B "the room joined" phase_is B room || return
  until_seen B "both players in the room" players_in_room B 2 || return
  until_seen A "both players in the room" players_in_room A 2 || return
  shows A room player1001 "$team1_colour" 10 || return
  shows A room player1003 "$team2_colour" 10 || return
  # B's picture to A's team, which is full: the panel refuses it.
  drag B player1003 team1
  until_seen B "the drop refused" grep -q "canBeDroppedIn: 1/1" "$run/B/client.log" 2>/dev/null || return
  # Both ready: A's client starts the game, both load the sport.
  click A roomReady && click B roomReady || return
  until_seen A "the sport" in_sport A || return
  until_seen B "the sport" in_sport B || return
  for role in A B; do
    until_seen "$role" "the sport's level" level_loaded "$role" || return
  done
  if [ -n "$track_colour" ]; then
    for role in A B; do
      until_seen "$role" "the race" racing "$role" || return
    done
    track_shown A
  fi
}
steps

for role in A B; do
  quit_client "client $role" "${client[$role]}" "$run/$role" 15
done
stop_server

s="$run/server.log"
expect lobby "$s" "game 1 created for $sport"
expect lobby "$s" "game 1 started on $match_code"
for role in A B; do
  log="$run/$role/client.log"
  expect lobby "$log" "Lobby: In the $sport lobby"
  expect sport "$log" "Lobby: starting $module for $sport"
  expect sport "$log" "GAF - Switching initializer ($module)"
  if [ -n "$track_colour" ]; then
    # The race of two, its racers from the room.
    other=$([ "$role" = A ] && echo 1003 || echo 1001)
    grep -a -q "race: online race of avatar [0-9]* against avatar $other\$" "$run/$role/client.log" ||
      fail "race: client $role's race did not learn its rival $other from the room (see $run/$role/client.log)"
    expect race "$log" "race: start load"
    expect race "$log" "race: start date in"
  fi
done
check_server_errors "$s"
end_run "passed ($sport from the city's screens, two clients)"
