#!/usr/bin/env bash
# A ball sport's flow of two clients: Ada's and Bea's, against one
# brisk-server, through login, the city zone and the sport's lobby to the
# sample match that every player's statechart plays, its result and both
# back in the city by the match itself (ball-flow.lua). Then the logs and the
# match's own records: each score came from a ball trajectory's collision
# (the net's catch, or the basket's callback), both clients logged the same
# score events in the same order, the result both received names the side
# the scores say, both clients' elements stood at the same places at the
# same game dates (each client's track, the places of its engine's elements
# that the flow's script read), both final scores equal the one this script
# reckons from the ball's own positions (a goal: the ball in a goal; a
# basket: the ball down through a ring; between two frames far apart, the
# places of the flight the ball stood on at both), the whole period of play was played
# (the stand-in took the result no sooner, both engines moved the elements
# through it), and the stand-in served the room and relayed both clients'
# Actions.
#   ball-flow.sh SOURCE_DIR BUILD_DIR Soccer|Basket [gl|abort]
# With "gl" both clients draw in 640x480 windows side by side under the
# caller's X display (OpenGL); while they play, captures of both windows are
# read at the points each client projects through its camera: the court's
# floor, the four players in their teams' shirts (blue, red) and the ball;
# after the first score the score text's pixels change in both; at the end
# both show the result panel (who won, the final score) with its text;
# back in the city, Ada's window shows both avatars' name labels.
# Without a
# display it skips (77) unless Brisk_REQUIRE_GL=1.
# With "abort" Bea's client is killed during the match: Ada's shows that
# Bea left and is back in the city within 12 s.
# Exit status 0 when every check holds; the run folder of a failed run is
# kept and named. The match's events (passes, shots, scores) are printed.
set -u
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
sport=${3:-Soccer}
mode=${4:-}
here="$src/server/tests/flow"
# The colours of the court's floor and the ball at their points (see
# colour_is), the teams' shirts are blue and red.
case "$sport" in
  Soccer) match_code=MSr scored_by="the net of the" floor_colour=g ball_colour=y ;;
  Basket) match_code=MSd scored_by="the ball hits the ring" floor_colour=wood ball_colour=o ;;
  *)
    echo "ball-flow: FAIL start: unknown sport \"$sport\" (Soccer or Basket)" >&2
    exit 1
    ;;
esac
# Every wait has this ceiling in all; a busy machine only makes it slower.
deadline=$((SECONDS + ${LUMEN_FLOW_TIME_LIMIT:-300}))

flow_name=ball-flow
# shellcheck source=flow-common.sh
source "$here/flow-common.sh"
check_programs LumenfieldPark brisk-server brisk-command

flow_env=(LUMEN_FLOW_SPORT="$sport" LUMEN_CONNECTED_MODE=0)
# Basketball's room is Bea's (the room master, who ends the match, plays
# whichever team the room gave her), soccer's Ada's.
# The room's creator plays the first team.
# The names are the accounts' (the start-load record's avatars).
team_names=(nobody "Ada Quill" "Bea Strand")
master=1001
if [ "$sport" = Basket ]; then
  flow_env+=(LUMEN_FLOW_CREATOR=B)
  team_names=(nobody "Bea Strand" "Ada Quill")
  master=1003
fi
case "$mode" in
  "" | abort) ;;
  gl)
    flow_name=ball-flow-gl
    gl_require xdotool xwd convert md5sum
    flow_env+=(DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null
      LIBGL_ALWAYS_SOFTWARE="${LIBGL_ALWAYS_SOFTWARE:-1}" LUMEN_FLOW_GL=1 LUMEN_FLOW_CITY=1)
    client_args=(--render-api d3d9 --window --width 640 --height 480)
    ;;
  *)
    echo "ball-flow: FAIL start: unknown mode \"$mode\" (gl or abort)" >&2
    exit 1
    ;;
esac

# colour_is KIND R G B (awk): the colours the checks tell apart, lit or in
# the shade of the court's light.
colour_awk='
  function is(k, r, g, b) {
    if (k == "r") return r >= 64 && r >= g + 48 && r >= b + 48
    if (k == "g") return g >= 64 && g >= r + 48 && g >= b + 30
    if (k == "b") return b >= 64 && b >= r + 48 && b >= g + 48
    if (k == "y") return r >= 170 && g >= 150 && b + 80 <= g
    if (k == "o") return r >= 100 && r >= g + 90 && g >= b + 15
    if (k == "wood") return r >= 110 && r >= g + 30 && r < g + 85 && g >= b + 30
    return 0
  }'

# The last frames a capture may show (under load a frame takes a while).
frames_read=12

# frame_shown STATE DUMP X+Y: what the capture (DUMP, ImageMagick's txt: of
# its crop at X+Y) shows of the state's last frames: the floor's colour
# within 2 pixels of the court's point, a player's shirt within 5 of his
# point (team 1 blue: Mmax_A, Mmax_C; team 2 red: Mmax_B, Mmax_D), the
# ball's colour within 2 of its centre. A player too near another on screen
# to tell them apart, or the ball near a player not behind it (the camera
# looks along +z: a ball 15 cm nearer than the player is drawn over him),
# is not judged in that frame. Prints "NAME@X,Y=(R,G,B)" for each element
# found in the latest frame that shows it, then "why ..." for those the
# latest frame judging them did not show.
frame_shown() {
  awk -v kf="$floor_colour" -v kb="$ball_colour" -v at="$3" -v last="$frames_read" "$colour_awk"'
    function near(x, y, radius, k,   dx, dy, key) {
      for (dx = -radius; dx <= radius; dx++)
        for (dy = -radius; dy <= radius; dy++) {
          key = (x + dx) "," (y + dy)
          if (key in pix && is(k, R[key], G[key], B[key])) {
            hit = key "=(" R[key] "," G[key] "," B[key] ")"
            return 1
          }
        }
      return 0
    }
    function inside(x, y) { return x >= 8 && x < 632 && y >= 8 && y < 472 }
    BEGIN { split(at, offset, "+"); team["Mmax_A"] = "b"; team["Mmax_C"] = "b"; team["Mmax_B"] = "r"; team["Mmax_D"] = "r" }
    FNR == NR {
      if ($1 == "frame") {
        n++; cx[n] = $6; cy[n] = $7; names[n] = 0
        for (i = 8; i + 5 <= NF; i += 6) { names[n]++; nm[n, names[n]] = $i; px[n, names[n]] = $(i + 1); py[n, names[n]] = $(i + 2); pz[n, names[n]] = $(i + 5) }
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
        if (!("court" in done) && !("court" in judged) && inside(cx[f], cy[f])) {
          judged["court"] = 1
          if (near(cx[f], cy[f], 2, kf)) { done["court"] = 1; out = out " court@" hit } else why = why " no floor colour near " cx[f] "," cy[f] ";"
        }
        for (i = 1; i <= names[f]; i++) {
          name = nm[f, i]
          if ((name in done) || (name in judged) || !inside(px[f, i], py[f, i])) continue
          crowded = 0
          for (j = 1; j <= names[f]; j++) {
            if (j == i) continue
            dx = px[f, i] - px[f, j]; dy = py[f, i] - py[f, j]
            if (name == "Ball" || nm[f, j] == "Ball") {
              # The ball under or behind a player: in his hands, behind his
              # legs; one in front of him hides neither.
              ball = name == "Ball" ? i : j; other = name == "Ball" ? j : i
              if (dx * dx < 625 && dy * dy < 8100 && pz[f, ball] > pz[f, other] - 15) crowded = 1
            } else if (dx * dx + dy * dy < 625) crowded = 1
          }
          if (crowded) continue
          judged[name] = 1
          k = name == "Ball" ? kb : team[name]
          if (near(px[f, i], py[f, i], name == "Ball" ? 2 : 5, k)) { done[name] = 1; out = out " " name "@" hit }
          else why = why " no " k " colour for " name " near " px[f, i] "," py[f, i] ";"
        }
      }
      print substr(out, 2)
      if (why != "") print "why" why
    }' "$1" "$2"
}

# The score corner's pixels (the label over the court), as a digest.
# The whole score line ("Bea Strand 0 - 0 Ada Quill", 120 to about 330 px):
# the second team's count stands past 200 px.
score_digest() { convert "xwd:$1" -crop 420x40+0+0 +repage rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }

# While both play: each window captured until it shows the court, the four
# players and the ball at the points its client projected; the score
# corner's pixels at 0 - 0 and after the first score.
declare -A window shown_line score_before score_changed seen_at
look_at_match() {
  local role end state found box seen_why
  end=$((SECONDS + ${LUMEN_FLOW_TIME_LIMIT:-300}))
  for role in A B; do
    until grep -q '^phase playing' "$run/$role/state" 2>/dev/null; do
      if [ "$SECONDS" -ge "$end" ] || ! kill -0 "${client[$role]}" 2>/dev/null ||
        grep -q '^phase finished' "$run/$role/state" 2>/dev/null; then
        fail "window: client $role's match never played (see $run/$role/state, $run/$role/client.log)"
        return
      fi
      sleep 0.1
    done
  done
  for role in A B; do
    until window[$role]=$(xdotool search --onlyvisible --pid "${client[$role]}" 2>/dev/null | head -n 1) &&
      [ -n "${window[$role]}" ]; do
      if [ "$SECONDS" -ge "$end" ]; then
        fail "window: xdotool finds no shown window of client $role"
        return
      fi
      sleep 0.1
    done
  done
  xdotool windowmove --sync "${window[A]}" 0 0 >/dev/null 2>&1 || true
  xdotool windowmove --sync "${window[B]}" 640 0 >/dev/null 2>&1 || true
  declare -A why
  while :; do
    local pending=0
    for role in A B; do
      state="$run/$role/state"
      [ -n "${shown_line[$role]:-}" ] && [ -n "${score_changed[$role]:-}" ] && continue
      pending=1
      xwd -silent -id "${window[$role]}" -out "$run/$role/match.xwd" 2>/dev/null || continue
      cp "$state" "$run/$role/state.seen" 2>/dev/null || continue
      # The score corner before the first score, and its change after it.
      if grep -q '^score 0 0' "$run/$role/state.seen"; then
        score_before[$role]=$(score_digest "$run/$role/match.xwd")
      elif [ -n "${score_before[$role]:-}" ] && [ -z "${score_changed[$role]:-}" ] &&
        [ "$(score_digest "$run/$role/match.xwd")" != "${score_before[$role]}" ]; then
        score_changed[$role]=$(sed -n 's/^score //p' "$run/$role/state.seen")
        convert "xwd:$run/$role/match.xwd" "$run/$role/scored.png" 2>/dev/null
      fi
      [ -n "${shown_line[$role]:-}" ] && continue
      box=$(frame_box "$run/$role/state.seen" 6 6)
      found=""
      if [ -n "$box" ] && convert "xwd:$run/$role/match.xwd" -crop "$box" -depth 8 txt:- >"$run/$role/match.txt" 2>/dev/null; then
        found=$(frame_shown "$run/$role/state.seen" "$run/$role/match.txt" "${box#*+}")
      fi
      local item fresh=0
      for item in $(printf '%s\n' "$found" | grep -v '^why' | head -n 1); do
        if [ -z "${seen_at[$role ${item%%@*}]:-}" ]; then
          seen_at[$role ${item%%@*}]=${item#*@}
          fresh=1
        fi
      done
      [ "$fresh" = 1 ] && convert "xwd:$run/$role/match.xwd" "$run/$role/match.png" 2>/dev/null
      printf '%s\n' "$found" | grep -q '^why' && why[$role]=$(printf '%s\n' "$found" | sed -n 's/^why//p')
      local all=1 name
      for name in court Mmax_A Mmax_C Mmax_B Mmax_D Ball; do
        [ -n "${seen_at[$role $name]:-}" ] || all=0
      done
      if [ "$all" = 1 ]; then
        shown_line[$role]=""
        for name in court Mmax_A Mmax_C Mmax_B Mmax_D Ball; do
          shown_line[$role]+=" $name at ${seen_at[$role $name]}"
        done
      fi
    done
    [ "$pending" = 0 ] && break
    if [ "$SECONDS" -ge "$end" ] || grep -q '^phase finished' "$run/A/state" "$run/B/state" 2>/dev/null; then
      break
    fi
    sleep 0.05
  done
  for role in A B; do
    if [ -n "${shown_line[$role]:-}" ]; then
      echo "$flow_name: $sport: client $role's window showed:${shown_line[$role]}"
    else
      [ -f "$run/$role/match.xwd" ] && convert "xwd:$run/$role/match.xwd" "$run/$role/match.png" 2>/dev/null
      local missing="" name
      for name in court Mmax_A Mmax_C Mmax_B Mmax_D Ball; do
        [ -n "${seen_at[$role $name]:-}" ] || missing+=" $name"
      done
      fail "window: the captures of client $role's window never showed$missing at the projected points in its colours (last seen:${why[$role]:- nothing judged}) (see $run/$role/match.png, $run/$role/state.seen)"
    fi
    if [ -z "${score_before[$role]:-}" ]; then
      fail "score: no capture of client $role's window at 0 - 0"
    elif [ -z "${score_changed[$role]:-}" ]; then
      fail "score: client $role's score text kept its pixels after the first score (see $run/$role/match.png)"
    else
      echo "$flow_name: $sport: client $role's score text changed its pixels at ${score_changed[$role]}"
    fi
    rm -f "$run/$role/match.xwd" "$run/$role/match.txt"
  done
}

# The match's end in both windows: once a client's state file places its
# result panel ("result X Y W H"), a capture must show the panel's amber over
# most of that box and its dark text in it, before the client goes back to
# the city.
end_shown() {
  convert "xwd:$1" -crop "$2" -depth 8 txt:- 2>/dev/null | awk '
    /^#/ { next }
    {
      c = $2; gsub(/[()]/, "", c); split(c, v, ",")
      r = v[1] + 0; g = v[2] + 0; b = v[3] + 0; n++
      if (r >= 170 && g >= 110 && g <= r - 30 && b <= 90) amber++
      else if (r < 70 && g < 70 && b < 70) dark++
    }
    END { printf "%d %d %d\n", n + 0, amber + 0, dark + 0 }'
}
declare -A end_line
look_at_end() {
  local role end box pixels amber dark
  end=$((SECONDS + 60))
  while :; do
    local pending=0
    for role in A B; do
      [ -n "${end_line[$role]:-}" ] && continue
      pending=1
      box=$(sed -n 's/^result \([0-9]*\) \([0-9]*\) \([0-9]*\) \([0-9]*\)$/\3x\4+\1+\2/p' "$run/$role/state" 2>/dev/null)
      [ -n "$box" ] || continue
      xwd -silent -id "${window[$role]}" -out "$run/$role/end.xwd" 2>/dev/null || continue
      read -r pixels amber dark <<<"$(end_shown "$run/$role/end.xwd" "$box")"
      # Most of the box amber, and enough dark pixels for a few words.
      if [ "${pixels:-0}" -gt 0 ] && [ $((amber * 2)) -ge "$pixels" ] && [ "${dark:-0}" -ge 60 ]; then
        end_line[$role]="the result panel at $box: $amber of $pixels pixels amber, $dark dark (its text)"
        convert "xwd:$run/$role/end.xwd" "$run/$role/end.png" 2>/dev/null
      else
        end_seen[$role]="at $box $amber of $pixels pixels amber, $dark dark"
      fi
    done
    [ "$pending" = 0 ] && break
    if [ "$SECONDS" -ge "$end" ] || ! kill -0 "${client[A]}" 2>/dev/null || ! kill -0 "${client[B]}" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  for role in A B; do
    if [ -n "${end_line[$role]:-}" ]; then
      echo "$flow_name: $sport: client $role's window showed $(grep -o 'match: shown: .*' "$run/$role/client.log" | tail -n 1 | sed 's/^match: shown: /"/;s/$/"/') on ${end_line[$role]}"
    else
      [ -f "$run/$role/end.xwd" ] && convert "xwd:$run/$role/end.xwd" "$run/$role/end.png" 2>/dev/null
      fail "end: client $role's window never showed the result panel with its text (${end_seen[$role]:-no result panel placed in $run/$role/state}) (see $run/$role/end.png)"
    fi
    rm -f "$run/$role/end.xwd"
  done
}
declare -A end_seen

# shellcheck source=city-back.sh
source "$here/city-back.sh"

# look_at_labels: back in the city, Ada's window shows both avatars' name
# labels (city-back.sh); the level loads while the zone's avatars arrive,
# so a label may be made before the HUD's document declares its font.
look_at_labels() {
  until [ "$(step_of "$run/A")" = city ]; do
    if ! in_time || grep -q -x failed "$run/A/step" 2>/dev/null || ! kill -0 "${client[A]}" 2>/dev/null; then
      fail "labels: Ada is not back in the city (step \"$(step_of "$run/A")\")"
      touch "$run/shared/city.done"
      return
    fi
    sleep 0.2
  done
  await_labels "$sport labels"
  touch "$run/shared/city.done"
}

if [ "$mode" = abort ]; then
  # Bea's client killed once both play; Ada's then shows that she left and
  # goes back to the city.
  run=$(mktemp -d "${TMPDIR:-/tmp}/lumen-ball-XXXXXX")
  make_data_folder "$run"
  if ! start_server "$run"; then
    echo "$flow_name: FAIL start: brisk-server was not ready within $exit_limit s (see $run/server.log)" >&2
    exit 1
  fi
  start_two_clients "$run" ball-flow.lua "" "${flow_env[@]}"
  until grep -q 'match: kick-off' "$run/A/client.log" 2>/dev/null && grep -q 'match: kick-off' "$run/B/client.log" 2>/dev/null; do
    if ! in_time || ! kill -0 "${client[A]}" 2>/dev/null || ! kill -0 "${client[B]}" 2>/dev/null; then
      fail "abort: the match never began on both clients (see $run/A/client.log, $run/B/client.log)"
      break
    fi
    sleep 0.2
  done
  sleep 2
  kill -KILL "${client[B]}" 2>/dev/null
  wait "${client[B]}" 2>/dev/null
  killed=$SECONDS
  until grep -q 'We are back from a sport, going to screen 0' "$run/A/client.log" 2>/dev/null; do
    if [ $((SECONDS - killed)) -gt 10 ] || ! kill -0 "${client[A]}" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  back=$((SECONDS - killed))
  position=()
  a="$run/A/client.log"
  expect abort "$a" "match: kick-off"
  expect abort "$a" "match: the other player (avatar 1003) left the match"
  expect abort "$a" "match: shown: Bea Strand left the match / Ada Quill wins / Back to the city"
  expect abort "$a" "match: back to the city"
  expect abort "$a" "We are back from a sport, going to screen 0"
  [ "$back" -le 12 ] || fail "abort: client A was not back in the city within 12 s of client B's end"
  echo "$flow_name: $sport: client B killed during the match; client A back in the city ${back} s later"
  quit_client "client A" "${client[A]}" "$run/A" 10
  stop_server
  end_run "passed ($sport, one client killed during the match)"
fi

run=$(mktemp -d "${TMPDIR:-/tmp}/lumen-ball-XXXXXX")
make_data_folder "$run"
if ! start_server "$run"; then
  echo "$flow_name: FAIL start: brisk-server was not ready within $exit_limit s (see $run/server.log)" >&2
  exit 1
fi
start_two_clients "$run" ball-flow.lua "" "${flow_env[@]}"
if [ "$mode" = gl ]; then
  look_at_match
  look_at_end
  look_at_labels
fi
finish_two_clients "$run" 10
stop_server

a="$run/A/client.log"
b="$run/B/client.log"
s="$run/server.log"
# The match's lines, without the logger's prefix.
match_lines() { grep -o 'match: .*' "$1" 2>/dev/null; }
score_lines() { match_lines "$1" | grep -E '^match: score [0-9]+ - [0-9]+: '; }

# The period of play the stand-in's start-load record gives a ball match
# (server/StartLoadWriters.cpp), the "12 s of play" the clients log.
play_ms=12000
# How far apart (cm) the clients may show a player, and the ball, at one
# game date: a frame's interpolation and the rounding of the dates.
player_tolerance=5
ball_tolerance=10
declare -A reckoned
if [ -f "$a" ] && [ -f "$b" ]; then
  position=()
  expect lobby "$s" "game 1 created for $sport"
  expect lobby "$s" "game 1 started on $match_code"
  for role in A B; do
    log="$run/$role/client.log"
    # The module opens its menu once the court is loaded; the match leaves
    # it for the in-game state, and lasts what the start-load record says.
    expect match "$log" 'Pushing "MainMenu" on root stack'
    expect_each match "$log" "match: from the menu to the in-game state" "match: start load, 2 players, 12 s of play"
    expect match "$log" "match: kick-off, 12 s of play"
    # The other client's result may come before this one's clock runs out.
    expect_each match "$log" "match: end on " "[Network] Match results: winning team"
    # Back by the match itself once its result has been shown.
    expect "back in the city" "$log" "match: back to the city"
    expect "back in the city" "$log" "We are back from a sport, going to screen 0"
  done
  expect result "$s" "match 1 result from avatar $master: end reason 1"
  # The whole match was played: the stand-in took its result no sooner than
  # the period it gave in the start-load record after the start (its own
  # clock; the clients' follow it within a few ms), and each client's
  # engine moved the elements through it: its play ended no sooner (the
  # first frame it saw the end at, "over"; the match host's end may come a
  # few ms before its own clock's), and its track goes on to the frame
  # before that one (under load, a frame may last longer than any before
  # it: the last gap is allowed the longest of the track's, or 250 ms).
  after_start=$(sed -n -E "s/.*match 1 result from avatar $master: end reason 1, .* ([0-9]+) ms after the start.*/\1/p" "$s" | head -n 1)
  echo "$flow_name: $sport: the stand-in took the result ${after_start:-never}${after_start:+ ms} after the start (a period of $play_ms ms)"
  [ -n "$after_start" ] && [ "$after_start" -ge $((play_ms - 100)) ] ||
    fail "result: the stand-in took the result ${after_start:-never}${after_start:+ ms} after the start, within the period of $play_ms ms"
  for role in A B; do
    tracked=$(tail -n 1 "$run/$role/track" 2>/dev/null | cut -d' ' -f1)
    longest=$(awk 'NR > 1 && $1 - last > most { most = $1 - last } { last = $1 } END { print most + 0 }' "$run/$role/track" 2>/dev/null)
    over=$(head -n 1 "$run/$role/over" 2>/dev/null)
    awk -v t="${tracked:-0}" -v o="${over:-0}" -v g="${longest:-0}" -v p="$play_ms" \
      'BEGIN { exit !(o >= p - 100 && o - t <= (g > 250 ? g : 250)) }' ||
      fail "play: client $role's engine moved the match's elements up to ${tracked:-no} ms and ended its play at ${over:-no} ms, of its $play_ms ms (longest frame gap ${longest:-unknown} ms; see $run/$role/track)"
  done
  expect result "$s" "match 1 ended"
  # Actions went both ways through the relay.
  check_relay "$s"
  check_zone_again "$s" 1001
  check_zone_again "$s" 1003

  # The same score events, in one order, on both clients; at least one.
  if ! diff <(score_lines "$a") <(score_lines "$b") >"$run/scores.diff"; then
    fail "scores: the clients logged different score events (see $run/scores.diff)"
    head -n 10 "$run/scores.diff" >&2
  fi
  scores=$(score_lines "$a" | wc -l)
  [ "$scores" -ge 1 ] || fail "scores: no score in the match (see $a)"
  # Each score right after the collision that made it, on a shot's (or a
  # dunk's) flight: a pass scores nothing.
  if [ "$scores" -ge 1 ]; then
    unexplained=$(match_lines "$a" | awk -v by="$scored_by" '
      /^match: score / { if (!seen) bad++; seen = 0; next }
      / passes from / { kick = "pass"; next }
      / shoots from | dunks at / { kick = "shot"; next }
      index($0, by) { if (kick == "shot") seen = 1 }
      END { print bad + 0 }')
    [ "$unexplained" = 0 ] || fail "scores: $unexplained score(s) without a shot's collision before them"
  fi
  # The winner the final score says, and the one the result named.
  final=$(score_lines "$a" | tail -n 1 | sed -E 's/^match: score ([0-9]+) - ([0-9]+):.*/\1 \2/')
  read -r first second <<<"${final:-0 0}"
  if [ "$first" -gt "$second" ]; then winner=1; elif [ "$second" -gt "$first" ]; then winner=2; else winner=0; fi
  if [ "$winner" = 0 ]; then verdict="A draw"; else verdict="${team_names[$winner]} wins"; fi
  for role in A B; do
    named=$(sed -n 's/.*\[Network\] Match results: winning team \([0-9]*\).*/\1/p' "$run/$role/client.log" | tail -n 1)
    [ "$named" = "$winner" ] ||
      fail "result: client $role's result names team ${named:-none}; the scores ($first - $second) say team $winner"
    # The end as the player reads it: the winner and the final score (before
    # the back to the city the log was read up to).
    position[$run/$role/client.log]=0
    expect result "$run/$role/client.log" "match: shown: $verdict / ${team_names[1]} $first - $second ${team_names[2]} / Back to the city"
  done
  # Both clients' elements at the same game dates: client B's positions
  # between its two frames about each of client A's, where neither jumps
  # (a restart from the centre, the ball taken) between them.
  agreement=$(awk -v tol_player="$player_tolerance" -v tol_ball="$ball_tolerance" '
    FNR == NR { n++; t[n] = $1; for (i = 2; i + 3 <= NF; i += 4) { x[n, $i] = $(i + 1); y[n, $i] = $(i + 2); z[n, $i] = $(i + 3) } next }
    {
      # Where client A shows an element jump between its own two frames.
      delete jumped
      for (i = 2; i + 3 <= NF; i += 4) {
        name = $i
        if ((name in ax) && $1 - at < 60) {
          ex = $(i + 1) - ax[name]; ey = $(i + 2) - ay[name]; ez = $(i + 3) - az[name]
          if (ex * ex + ey * ey + ez * ez > (30 + 1.5 * ($1 - at)) ^ 2) jumped[name] = 1
        }
        ax[name] = $(i + 1); ay[name] = $(i + 2); az[name] = $(i + 3)
      }
      last = at; at = $1
      if (last == "" || $1 - last >= 60) { for (i = 2; i + 3 <= NF; i += 4) if ($i == "Holder") lastHolder = $(i + 1) " " $(i + 2) " " $(i + 3); next }
      while (j < n && t[j + 1] <= $1) j++
      if (j < 1 || j >= n || t[j + 1] - t[j] > 60) next
      w = ($1 - t[j]) / (t[j + 1] - t[j])
      # A change of hands or of the score falls on one frame or the next
      # on either client: such a frame is passed over.
      for (i = 2; i + 3 <= NF; i += 4) if ($i == "Holder") { ah = $(i + 1) " " $(i + 2) " " $(i + 3) }
      bh0 = x[j, "Holder"] " " y[j, "Holder"] " " z[j, "Holder"]; bh1 = x[j + 1, "Holder"] " " y[j + 1, "Holder"] " " z[j + 1, "Holder"]
      if (ah != bh0 || ah != bh1 || ah != lastHolder) { lastHolder = ah; changed++; next }
      for (i = 2; i + 3 <= NF; i += 4) {
        name = $i
        if (name == "Holder" || (name in jumped) || !((j, name) in x) || !((j + 1, name) in x)) continue
        jx = x[j + 1, name] - x[j, name]; jy = y[j + 1, name] - y[j, name]; jz = z[j + 1, name] - z[j, name]
        if (jx * jx + jy * jy + jz * jz > (30 + 1.5 * (t[j + 1] - t[j])) ^ 2) continue
        # The ball turned about the two frames of client B (a rebound off the
        # ring, the board or the floor): the straight line between them cuts
        # the corner by up to half the way the ball flew, so the date is
        # passed over. A flight bends by a few degrees a frame; a rebound
        # turns it by more than 25.
        if (name == "Ball" && j > 1 && j + 2 <= n && ((j - 1, name) in x) && ((j + 2, name) in x)) {
          ux = x[j, name] - x[j - 1, name]; uy = y[j, name] - y[j - 1, name]; uz = z[j, name] - z[j - 1, name]
          vx = x[j + 2, name] - x[j + 1, name]; vy = y[j + 2, name] - y[j + 1, name]; vz = z[j + 2, name] - z[j + 1, name]
          uu = ux * ux + uy * uy + uz * uz; vv = vx * vx + vy * vy + vz * vz
          du = t[j] - t[j - 1]; dv = t[j + 2] - t[j + 1]
          if (du > 0 && dv > 0 && uu > (0.1 * du) ^ 2 && vv > (0.1 * dv) ^ 2 && ux * vx + uy * vy + uz * vz < 0.9 * sqrt(uu * vv)) {
            bounced++
            continue
          }
        }
        dx = x[j, name] + w * jx - $(i + 1); dy = y[j, name] + w * jy - $(i + 2); dz = z[j, name] + w * jz - $(i + 3)
        d = sqrt(dx * dx + dy * dy + dz * dz)
        kind = name == "Ball" ? "ball" : "players"
        count[kind]++; sum[kind] += d; if (d > worst[kind]) { worst[kind] = d; when[kind] = $1 " ms, " name }
        if (d > (kind == "ball" ? tol_ball : tol_player)) over[kind]++
      }
    }
    END {
      for (kind in count)
        printf "%s %d %.2f %.2f %d %d %d %s\n", kind, count[kind], sum[kind] / count[kind], worst[kind], over[kind] + 0, changed + 0, kind == "ball" ? bounced + 0 : 0, when[kind]
    }' "$run/B/track" "$run/A/track" 2>/dev/null)
  [ -n "$agreement" ] || fail "positions: no game date both clients' tracks share (see $run/A/track, $run/B/track)"
  while read -r kind samples mean worst over changed bounced when; do
    [ -n "$kind" ] || continue
    echo "$flow_name: $sport: positions of the $kind on both clients in $samples samples (an element at a game date; $changed dates passed over at a change of hands or score$([ "$kind" = ball ] && echo ", $bounced at a rebound")): mean $mean cm apart, at most $worst cm (at $when), $over beyond the tolerance of $([ "$kind" = ball ] && echo "$ball_tolerance" || echo "$player_tolerance") cm"
    [ "$over" = 0 ] || fail "positions: the clients' $kind stood apart by more than the tolerance at $over game dates, at most $worst cm (at $when)"
  done <<<"$agreement"

  # The score this script reckons from the ball's positions, the same on
  # both clients' tracks and equal to both final scores.
  for role in A B; do
    reckoned[$role]=$(awk -v sport="$sport" -v limit="$play_ms" '
      # A soccer goal: past its line (z 700 or -300), between the posts,
      # under the bar.
      function goal(x, y, z) { return x > -150 && x < 150 && y < 200 ? (z > 700 ? 1 : z < -300 ? 2 : 0) : 0 }
      {
        t = $1
        for (i = 2; i + 3 <= NF; i += 4) {
          if ($i == "Ball" || $i == "Flight") { bx = $(i + 1); by = $(i + 2); bz = $(i + 3) }
          if ($i == "Holder") holder = $(i + 1)
        }
        if (sport == "Soccer") {
          where = holder ? 0 : goal(bx, by, bz)
          if (where && !inside) { score[where]++; scores = scores " " where }
          inside = where
        } else if (seen) {
          # Down through a ring of radius 23 at height 305, its middle at
          # x +-450, z 300, the ball (radius 12) wholly inside it; once a
          # basket, the ball bouncing in the net and down through the ring
          # again is the same basket until a player has held it.
          if (holder > 0) { netted[1] = 0; netted[2] = 0 }
          if (py >= 305 && by < 305) {
            w = (py - 305) / (py - by); cx = px + w * (bx - px); cz = pz + w * (bz - pz)
            for (team = 1; team <= 2; team++) {
              rx = team == 1 ? 450 : -450
              if ((cx - rx) ^ 2 + (cz - 300) ^ 2 < 11 ^ 2 && !netted[team]) {
                score[team] += 2; scores = scores " " team; netted[team] = 1
              }
            }
          }
        }
        qt = pt; qx = px; qy = py; qz = pz
        pt = t; px = bx; py = by; pz = bz; seen++
      }
      END {
        # The track ends with the last frame before the whistle: a ball that
        # crosses a line within the span of one more frame (the match dates a
        # goal by its crossing) is carried on to the whistle along its last
        # step.
        if (sport == "Soccer" && seen > 1 && !inside && !holder && t < limit && limit - t <= 250 && t > qt) {
          w = (limit - t) / (t - qt)
          where = goal(bx + w * (bx - qx), by + w * (by - qy), bz + w * (bz - qz))
          if (where) { score[where]++; scores = scores " " where }
        }
        printf "%d %d%s\n", score[1], score[2], scores
      }' <(sort -s -n -k1,1 "$run/$role/track" "$run/$role/flight" 2>/dev/null) 2>/dev/null)
  done
  for role in A B; do
    final_of=$(sed -n 's/^# final score \([0-9]*\) - \([0-9]*\),.*/\1 \2/p' "$run/$role/step" | tail -n 1)
    read -r r1 r2 by <<<"${reckoned[$role]}"
    echo "$flow_name: $sport: client $role's final score ${final_of:-none}, reckoned from its ball $r1 $r2 (scored by the teams ${by:-none}, in order)"
    [ "${final_of:-}" = "$r1 $r2" ] ||
      fail "scores: client $role's final score (${final_of:-none}) is not the one its ball's positions make ($r1 $r2)"
  done
  [ "$(score_lines "$a" | tail -n 1)" = "$(score_lines "$b" | tail -n 1)" ] || fail "scores: the clients' last scores differ"
  check_server_errors "$s"
  for role in A B; do
    for file in "$run/$role/client.log" "$run/$role/client.out" "$run/$role/step"; do
      [ -f "$file" ] && grep -q -F -- "${password[A]}" "$file" && fail "password: $file holds a password"
      [ -f "$file" ] && grep -q -F -- "${password[B]}" "$file" && fail "password: $file holds a password"
    done
  done
  echo "ball-flow: the $sport match as client A saw it:"
  match_lines "$a" | grep -E 'passes|shoots|times the pass|receives|tackles|jumps|dunks|catches|hits|misses|score|end on' |
    sed 's/^/  /'
else
  fail "logs: a client wrote no client.log in $run"
fi

end_run "passed ($sport, two clients)"
