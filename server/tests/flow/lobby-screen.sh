#!/usr/bin/env bash
# From the login screen to a sport by the keyboard and the mouse alone: one
# brisk-server and two clients in 640x480 windows side by side under the
# caller's X display, Ada's (A) and Bea's (B), whose start script
# (lobby-screen.lua) only reports what the screens show and where. xdotool
# types each account and password into the login screen as a person would,
# clicks "Log in" and the first avatar, then, in the city: A opens the
# sport list, picks the sport and creates a room; B picks the same sport and
# sees A's room in the list (a capture of B's window shows the room's row in
# its colour with its text); B joins (in tennis the room has a password: the
# row asking for it shows without moving the rooms and takes the keyboard; a
# wrong one is refused and asked for again, the right one joins by Return);
# both players' pictures show in their teams' panels, B's picture dragged to
# A's full team is refused; both press Ready and A's client starts the game.
# Both load the sport's module and its level. In a race both race, the two
# racers learnt from the room (the session the city saved): two captures of
# each window while they race show the track, the client's racer and the
# other's at the points the race projects from the engine's element
# positions (race_frame_shown of flow-common.sh), each racer in his own
# colour on both screens, the remote one moved between the two captures; at the end the ranking's place on both
# screens shows the same text pixels, on the dark ground of its panel (and in
# the bobsleigh, both clients show each sled at the same place past the line,
# at the points a capture of each window shows it).
#   lobby-screen.sh SOURCE_DIR BUILD_DIR Tennis|Basket|Ski|Bobsleigh|Athletics|Soccer
# Without a display it skips (77) unless Brisk_REQUIRE_GL=1. Exit status 0
# when every check holds; the run folder of a failed run is kept and named.
set -u
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
sport=${3:-Ski}
here="$src/server/tests/flow"
deadline=$((SECONDS + ${LUMEN_FLOW_TIME_LIMIT:-360}))
flow_name=lobby-screen
# shellcheck source=flow-common.sh
source "$here/flow-common.sh"
check_programs LumenfieldPark brisk-server brisk-command
# The sport's module and match code; a race's racers and colours too.
race=
case "$sport" in
  Tennis) module=Racqel match_code=MSc ;;
  Basket) module=Hoopra match_code=MSd ;;
  Soccer) module=Golara match_code=MSr ;;
  Ski | Bobsleigh | Athletics) race_sport "$sport" || exit 1 ;;
  *)
    echo "lobby-screen: FAIL start: unknown sport \"$sport\"" >&2
    exit 1
    ;;
esac
declare -A account=([A]=Ada [B]=Bea)

gl_require xdotool xwd convert
flow_env=(LUMEN_CONNECTED_MODE=0 DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" SDL_VIDEODRIVER=x11
  ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE="${LIBGL_ALWAYS_SOFTWARE:-1}" Brisk_SAMPLE_WIDTH=640
  Brisk_SAMPLE_HEIGHT=480)
client_args=(--render-api d3d9 --window --width 640 --height 480)

# Colours of deliverable/Interface/Arbor/Lobby.ui: a room's row, the two
# teams' player pictures, the screen's panel, and the rows' text.
row_colour=47,111,176
team1_colour=63,111,208
team2_colour=208,64,64
panel_colour=24,36,48
# The avatar selection's buttons (deliverable/Interface/Menus.ui).
avatar_colour=48,128,208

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

# on_top ROLE: the client's window found and raised: a capture reads the
# screen, where the other client's window may lie over this one.
on_top() {
  find_window "$1" && xdotool windowraise "$window" 2>/dev/null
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
  on_top "$role" || return 1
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

# race_take ROLE N: one capture of the client's window while it races, kept
# as $run/ROLE/race-N.xwd with the state after it (race-N.seen): its last
# frames include the one it shows. Only taken here: reading a capture costs
# far more than taking it, and a loaded machine would spend the whole race
# reading the first few.
race_take() {
  local role=$1 n=$2
  racing "$role" && on_top "$role" && xwd -silent -id "$window" -out "$run/$role/race-$n.xwd" 2>/dev/null ||
    return 1
  cp "$run/$role/state" "$run/$role/race-$n.seen"
}

# race_read ROLE N: capture N read at the points of its state's last frames
# (frame_shown of flow-common.sh, the names and colours of race_names ROLE,
# the remote racer moved from ${start[ROLE]}); what frame_shown printed in
# $found.
declare -A start
race_read() {
  local role=$1 n=$2 box
  found=
  box=$(frame_box "$run/$role/race-$n.seen")
  [ -n "$box" ] &&
    convert "xwd:$run/$role/race-$n.xwd" -crop "$box" -depth 8 txt:- >"$run/$role/race.txt" 2>/dev/null || return 1
  race_names "$role"
  start_x=${start[$role]}
  # Each racer has his own colour: only the circles about their points must
  # not meet.
  min_apart=14
  found=$(frame_shown "$run/$role/race-$n.seen" "$run/$role/race.txt" "${box#*+}")
}

race_over() { grep -q -e '^state Result' -e '^state Shown' "$run/$1/state" 2>/dev/null; }

# While both race, captures of both windows, taken until the race is over;
# then read in turn until two of each show the track and both racers at
# their projected points, the remote racer 10 units or more further between
# the first and the second.
races_shown() {
  local role step tx ty ox oy rx ry remote_x remote_seen end=$((SECONDS + 120)) n
  local -A taken=() shots=() last_x=() why=()
  for role in A B; do
    until_seen "$role" "the race" racing "$role" || return
    race_names "$role"
    start[$role]=$(sed -n "s/^competitor $remote [-0-9]* [-0-9]* \([-0-9.]*\) .*/\1/p" "$run/$role/state" | head -n 1)
  done
  # At most 40 a window: a race that never ends costs bounded disk.
  while { ! race_over A || ! race_over B; } && [ "$SECONDS" -lt "$end" ] && in_time; do
    for role in A B; do
      [ "${taken[$role]:-0}" -ge 40 ] && continue
      race_take "$role" $((${taken[$role]:-0} + 1)) && taken[$role]=$((${taken[$role]:-0} + 1))
    done
    [ "${taken[A]:-0}" -ge 40 ] && [ "${taken[B]:-0}" -ge 40 ] && break
    # Spread over the race, so that the remote racer moves between them.
    sleep 0.2
  done
  for role in A B; do
    for ((n = 1; n <= ${taken[$role]:-0}; n++)); do
      [ "${shots[$role]:-0}" -ge 2 ] && break
      race_read "$role" "$n" || continue
      case "$found" in
        shown*)
          read -r _ step tx ty ox oy rx ry remote_x remote_seen <<<"$found"
          if [ -n "${last_x[$role]:-}" ] && awk -v a="$remote_x" -v b="${last_x[$role]}" 'BEGIN { exit !((a - b) ^ 2 < 100) }'; then
            continue
          fi
          shots[$role]=$((${shots[$role]:-0} + 1))
          last_x[$role]=$remote_x
          convert "xwd:$run/$role/race-$n.xwd" "$run/$role/race-shown-${shots[$role]}.png" 2>/dev/null
          echo "$flow_name: $sport: client $role's capture ${shots[$role]} (number $n of the ${taken[$role]} taken): as at step $step, the track at $tx,$ty, its racer $own at $ox,$oy, the remote racer $remote at $rx,$ry (${remote_seen//_/ }), at x $remote_x"
          ;;
        *) [ -n "$found" ] && why[$role]=$found ;;
      esac
    done
    if [ "${shots[$role]:-0}" -lt 2 ]; then
      fail "race: ${shots[$role]:-none} of the ${taken[$role]:-0} capture(s) of client $role's window while it raced showed the track and both racers at their projected points, the remote one moving:${why[$role]:- no frame with both racers in the window, the remote one moved} (see $run/$role/race-*.xwd, $run/$role/race-*.seen)"
      return 1
    fi
  done
  rm -f "$run"/[AB]/race-*.xwd "$run"/[AB]/race-*.seen "$run/A/race.txt" "$run/B/race.txt"
}

# result_place ROLE NAME: the pixels of the result's place (the client's
# "raceTime" widget) in its capture NAME, as ImageMagick's text lists them.
result_place() {
  local x y w h c
  read -r x y w h c <<<"$(rect_of "$1" raceTime)"
  [ -n "${h:-}" ] || return 1
  convert "$run/$1/$2.png" -crop "${w}x$h+$x+$y" +repage -depth 8 txt:- 2>/dev/null
}

# ranking_pixels ROLE NAME: the pixels of the result's text (the panel's
# text colour) in the client's capture NAME, one "X,Y" a line.
ranking_pixels() {
  result_place "$1" "$2" | awk '
    /^#/ { next }
    {
      split($1, xy, /[,:]/); v = $2; gsub(/[()]/, "", v); split(v, p, ",")
      if (p[1] >= 200 && p[2] >= 150 && p[2] <= 240 && p[3] <= 130) print xy[1] "," xy[2]
    }'
}

# result_ground ROLE NAME: "DARK ALL", the pixels of the result's place in
# the capture NAME that are the dark ground of its panel, and all of them:
# the result must read over a light sky.
result_ground() {
  result_place "$1" "$2" | awk '
    /^#/ { next }
    { v = $2; gsub(/[()]/, "", v); split(v, p, ","); n++; if (p[1] < 110 && p[2] < 120 && p[3] < 140) d++ }
    END { printf "%d %d\n", d, n }'
}

# Once both show the result: both windows' result places show the same
# text pixels (the same ranking with the same times), tried again while a
# time the host judged may still come.
same_ranking() {
  local role end=$((SECONDS + 40)) a b
  for role in A B; do
    until_seen "$role" "the result" race_over "$role" || return
  done
  while :; do
    for role in A B; do
      capture "$role" result
    done
    a=$(ranking_pixels A result)
    b=$(ranking_pixels B result)
    if [ -n "$a" ] && [ "$a" = "$b" ] && [ "$(printf '%s\n' "$a" | wc -l)" -ge 40 ]; then
      echo "$flow_name: $sport: both windows show the same ranking: $(printf '%s\n' "$a" | wc -l) text pixels alike at client A's raceTime $(rect_of A raceTime | cut -d' ' -f1-4) and client B's $(rect_of B raceTime | cut -d' ' -f1-4)"
      for role in A B; do
        local dark all
        read -r dark all <<<"$(result_ground "$role" result)"
        echo "$flow_name: $sport: client $role's result on its panel: ${dark:-0} of ${all:-0} pixels of its ground"
        if [ "${all:-0}" -eq 0 ] || [ $((${dark:-0} * 10)) -lt $((all * 8)) ]; then
          fail "ranking: client $role's result does not stand on its dark panel (${dark:-0} of ${all:-0} pixels; see $run/$role/result.png)"
          return 1
        fi
      done
      return 0
    fi
    if [ "$SECONDS" -ge "$end" ] || ! in_time; then
      fail "ranking: the result's places of the two windows differ ($(printf '%s\n' "$a" | grep -c .) and $(printf '%s\n' "$b" | grep -c .) text pixels, $(comm -3 <(printf '%s\n' "$a" | sort) <(printf '%s\n' "$b" | sort) | wc -l) not alike; see $run/A/result.png, $run/B/result.png)"
      return 1
    fi
    sleep 0.5
  done
}

# status_of ROLE: the lobby's status line as the client reports it.
status_of() { screen_of "$1" | sed -n 's/^status //p' | head -n 1; }
# refused_and_asked ROLE: a join refused, the password row shown again and
# emptied.
refused_and_asked() {
  case "$(status_of "$1")" in
    "The room could not be joined: "*) shown "$1" lobbyJoinPassword && typed "$1" lobbyJoinPassword 0 ;;
    *) return 1 ;;
  esac
}
# rect_sum ROLE NAME KEY: a checksum of the widget's pixels in the capture.
rect_sum() {
  local x y w h c
  read -r x y w h c <<<"$(rect_of "$1" "$3")"
  [ -n "${h:-}" ] && [ "$h" -gt 0 ] || return 1
  convert "$run/$1/$2.png" -crop "${w}x$h+$x+$y" -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1
}

# status_changes: the creator's status follows its room. Alone in the room
# (RUN/A/created.png) it waits for players; once B has joined it says so, and
# the status line's pixels in a new capture (RUN/A/joined.png) differ.
status_alone=
status_seen_alone() {
  case "$(status_of A)" in *"Waiting for players"*) ;; *) return 1 ;; esac
  away A && capture A created && status_alone=$(rect_sum A created lobbyStatus)
}
status_follows() {
  case "$(status_of A)" in *"Waiting for players"* | "") return 1 ;; esac
  capture A joined && [ -n "$status_alone" ] && [ "$(rect_sum A joined lobbyStatus)" != "$status_alone" ]
}

# panel_opaque ROLE NAME: where the city's sport button lies under the lobby,
# the capture shows the lobby's panel colour (within 2 a channel) over half
# that place, not the city's button through it.
panel_opaque() {
  local x y w h c like
  read -r x y w h c <<<"$(rect_of "$1" hudRoom)"
  like=$(pixels_like "$1" "$2" hudRoom "$panel_colour")
  if [ -z "${h:-}" ] || [ "$((like * 2))" -lt "$((w * h))" ]; then
    fail "panel: client $1's lobby over the city's sport button at $x,$y ${w}x$h shows ${like:-no} of $((${w:-0} * ${h:-0})) pixels of its panel ($panel_colour) (see $run/$1/$2.png)"
    return 1
  fi
  echo "$flow_name: $sport: client $1's lobby panel over the city's sport button at $x,$y ${w}x$h: $like of $((w * h)) pixels ($panel_colour)"
}

# type_into ROLE KEY TEXT: TEXT typed into the field as a person types it,
# until the field holds as many characters (keys typed before a frame gave
# the field the focus are lost: the field is emptied and typed again).
typed() { [ "$(screen_of "$1" | sed -n "s/^typed $2 //p")" = "$3" ]; }
type_into() {
  local role=$1 key=$2 text=$3 try i
  for try in 1 2 3 4; do
    click "$role" "$key" || return 1
    # Emptied first: all selected and erased, then what is left of the
    # cursor.
    xdotool key --delay 60 ctrl+a BackSpace End
    xdotool key --delay 40 --repeat 24 BackSpace
    xdotool type --delay 90 -- "$text"
    for ((i = 0; i < 25; i++)); do
      typed "$role" "$key" "${#text}" && return 0
      sleep 0.2
    done
    echo "$flow_name: $sport: client $role's $key holds $(screen_of "$role" | sed -n "s/^typed $key //p") of ${#text} typed characters; typed again"
  done
  fail "typing: client $role's $key never held the ${#text} typed characters"
  return 1
}
# login ROLE: the account and the password typed into the login screen, "Log
# in", then the first avatar.
login() {
  local role=$1
  until_seen "$role" "the login screen" shown "$role" loginAccount || return
  type_into "$role" loginAccount "${account[$role]}" && type_into "$role" loginPassword "${password[$role]}" &&
    click "$role" loginButton || return
  until_seen "$role" "the avatar selection" shown "$role" avatarButton1 || return
  # Its layout settles over a few frames: the click goes where the screen
  # shows the button.
  shows "$role" avatars avatarButton1 "$avatar_colour" 10 || return
  click "$role" avatarButton1
}

run=$(mktemp -d "${TMPDIR:-/tmp}/lumen-lobby-XXXXXX")
make_data_folder "$run"
if ! start_server "$run"; then
  echo "$flow_name: FAIL start: brisk-server was not ready within $exit_limit s (see $run/server.log)" >&2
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
  for role in A B; do
    until_seen "$role" "a window" find_window "$role" || return
    xdotool windowmove --sync "$window" $([ "$role" = A ] && echo 0 || echo 640) 0 >/dev/null 2>&1
  done
  login A && login B || return
  until_seen A "the city" in_city A || return
  until_seen B "the city" in_city B || return
  # A: the sport list, the sport, a room.
  click A hudRoom && until_seen A "the sport list" shown A "sport$sport" || return
  click A "sport$sport" && until_seen A "the lobby" phase_is A lobby || return
  # The tennis room asks for a password.
  local room_password=
  [ "$sport" = Tennis ] && room_password="net cord"
  if [ -n "$room_password" ]; then
    type_into A lobbyRoomPassword "$room_password" || return
  fi
  click A lobbyCreate && until_seen A "the room created" phase_is A room || return
  until_seen A "the creator's status alone in its room" status_seen_alone || return
  game=$(room_id A)
  echo "$flow_name: $sport: client A created room $game"
  # B: the same sport; A's room in its list, and on its screen.
  click B hudRoom && until_seen B "the sport list" shown B "sport$sport" || return
  click B "sport$sport" && until_seen B "the lobby" phase_is B lobby || return
  until_seen B "A's room $game in the list" listed || return
  shows B rooms lobbyRoom1 "$row_colour" 20 || return
  # B joins: each client shows both players in their teams' panels. A room
  # with a password asks for it first, in a row under the rooms that shows
  # without moving them (a second click on the room still lands on it) and
  # takes the keyboard; B types a wrong one, which is refused and asked for
  # again, then the right one, and presses Return.
  if [ -n "$room_password" ]; then
    local before after
    before=$(rect_of B lobbyRoom1)
    click B lobbyRoom1 && until_seen B "the password row" shown B lobbyJoinPassword || return
    after=$(rect_of B lobbyRoom1)
    echo "$flow_name: $sport: client B's first room at $before, with the password row shown at $after"
    if [ "$before" != "$after" ]; then
      fail "join: client B's first room moved from $before to $after when the password row showed"
      return 1
    fi
    shows B rooms lobbyRoom1 "$row_colour" 20 || return
    # Typed with no click first: the field took the keyboard when it showed.
    # A wrong one first: refused, and the row asks again, the keyboard in it.
    away B
    xdotool type --delay 90 -- "wrong"
    until_seen B "the wrong password typed into the row that took the keyboard" typed B lobbyJoinPassword 5 || return
    xdotool key Return
    until_seen B "the wrong password refused and asked again" refused_and_asked B || return
    echo "$flow_name: $sport: client B's wrong password: \"$(status_of B)\", the row shown again"
    xdotool type --delay 90 -- "$room_password"
    until_seen B "the password typed into the row that took the keyboard" typed B lobbyJoinPassword "${#room_password}" ||
      return
    xdotool key Return
    until_seen B "the room joined by its password" phase_is B room || return
  else
    click B lobbyRoom1 && until_seen B "the room joined" phase_is B room || return
  fi
  until_seen B "both players in the room" players_in_room B 2 || return
  until_seen A "both players in the room" players_in_room A 2 || return
  shows A room player1001 "$team1_colour" 10 || return
  shows A room player1003 "$team2_colour" 10 || return
  panel_opaque A room || return
  until_seen A "the creator's status after the join (alone: \"$(status_of A)\")" status_follows || return
  echo "$flow_name: $sport: client A's status alone in its room, then with B: \"$(status_of A)\" (its pixels changed)"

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
  if [ -n "$race" ]; then
    races_shown && same_ranking || return
    # Both sleds where each one's own client stopped it, in both windows.
    if [ "$sport" = Bobsleigh ]; then
      look_at_end state
      final_places state
    fi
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
  expect login "$log" "LoginScreen: Logging in as ${account[$role]}"
  expect login "$log" "LoginScreen: in the city as "
  expect lobby "$log" "Lobby: In the $([ "$sport" = Basket ] && echo Basketball || echo "$sport") lobby"
  # The creator's status told the join and then everyone ready.
  if [ "$role" = A ]; then
    expect status "$log" "Lobby: Room created. Waiting for players (1/2)"
    expect status "$log" "Lobby: Bea Strand joined. "
    expect status "$log" "Lobby: Everyone is ready: starting the game"
  fi
  expect sport "$log" "Lobby: starting $module for $sport"
  expect sport "$log" "GAF - Switching initializer ($module)"
  if [ -n "$race" ]; then
    # The race of two, its racers from the room.
    other=$([ "$role" = A ] && echo 1003 || echo 1001)
    grep -q "race: online race of avatar [0-9]* against avatar $other\$" "$run/$role/client.log" ||
      fail "race: client $role's race did not learn its rival $other from the room (see $run/$role/client.log)"
    expect race "$log" "race: start load"
    expect race "$log" "race: start date in"
    expect race "$log" "race: $module race: result"
  fi
done
if [ -n "$race" ]; then
  # The ranking the clients logged last (a time the host judged comes after
  # the first result): the same on both.
  result_of() { grep -o 'race: [12]\. .* [0-9.]* s$' "$run/$1/client.log" 2>/dev/null | tail -n 2; }
  [ "$(result_of A)" = "$(result_of B)" ] || fail "result: the clients' rankings differ (see $run/A/client.log, $run/B/client.log)"
  for role in A B; do
    echo "$flow_name: $sport: client $role's ranking: $(result_of "$role" | sed 's/^race: //' | paste -s -d ';' -)"
  done
fi
check_server_errors "$s"
end_run "passed ($sport from the city's screens, two clients)"
