#!/usr/bin/env bash
# The tennis flow of two clients: Ada's and Bea's, headless, against one
# brisk-server, through login, the city zone and the tennis lobby (Ada's
# client creates the game, Bea's joins it) to a match that both players'
# statecharts play point by point, its result and both back in the city
# (tennis-flow.lua). Then the logs: both clients give the same score after
# every point and the same final score, at least 8 points are played, the
# stand-in relayed Actions both ways, the result came after the start date
# and names the winner that an independent scorer (below, not the project's
# score model) gives for the points' sequence, and each avatar entered the
# city's zone again after the match (the stand-in's record).
# MODE "cheat": Bea's client sends a lob out of turn from far off before the
# first serve, strokes out of turn and a false result of its own win after
# the second point; the same checks hold (Ada's referee took the strokes
# Bea's did, no other), and the stand-in took the result of Ada's client,
# the room master, not Bea's. MODE "flood": Bea's client sends 3000 Actions
# at once after the second point; the stand-in closes Bea's stream with one
# warning, Ada's is kept and gets the match's result, a win by Bea's exit.
# MODE "gl": the same in two windows, looked at during the match
# (tennis-watch.sh) and back in the city after it (city-back.sh).
#   tennis-flow.sh SOURCE_DIR BUILD_DIR [MODE]
# Exit status 0 when every check holds; the run folder of a failed run is
# kept and named.
set -u
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
mode=${3:-}
case "$mode" in
  "" | cheat | flood | gl | abort | gl-abort) ;;
  *) echo "usage: tennis-flow.sh SOURCE_DIR BUILD_DIR [cheat|flood|gl|abort|gl-abort]" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
# Every wait has this ceiling in all; a busy machine only makes it slower.
deadline=$((SECONDS + ${LUMEN_FLOW_TIME_LIMIT:-330}))

flow_name=tennis-flow${mode:+-$mode}
# shellcheck source=flow-common.sh
source "$here/flow-common.sh"
check_programs LumenfieldPark brisk-server brisk-command

flow_env=()
case "$mode" in
  cheat | flood) flow_env=(LUMEN_FLOW_CHEAT="$mode") ;;
esac
if [ "$mode" = gl ] || [ "$mode" = gl-abort ]; then
  gl_require xdotool xwd convert
  flow_env+=(DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null
    LIBGL_ALWAYS_SOFTWARE="${LIBGL_ALWAYS_SOFTWARE:-1}" Brisk_SAMPLE_WIDTH=640 Brisk_SAMPLE_HEIGHT=480)
  # Bea plays by the keys, pressed in her window (tennis-watch.sh).
  [ "$mode" = gl ] && flow_env+=(LUMEN_FLOW_KEYS=B)
  client_args=(--render-api d3d9 --window --width 640 --height 480)
  # Both stay in the city after the match while it is looked at (the
  # abort leaves one client only, whose flow ends once back).
  [ "$mode" = gl ] && flow_env+=(LUMEN_FLOW_CITY=1)
fi
# shellcheck source=tennis-watch.sh
source "$here/tennis-watch.sh"
# shellcheck source=city-back.sh
source "$here/city-back.sh"

# Bea's client joins the game Ada's has made: it starts once Ada's is in its
# waiting room. With gl both windows are looked at while they play; with
# abort Bea's client is killed after the second point, and with gl-abort
# Ada's window is looked at then.
run=$(mktemp -d "${TMPDIR:-/tmp}/lumen-tennis-XXXXXX")
make_data_folder "$run"
if ! start_server "$run"; then
  echo "$flow_name: FAIL start: brisk-server was not ready within $exit_limit s (see $run/server.log)" >&2
  exit 1
fi
start_two_clients "$run" tennis-flow.lua "waiting room" "${flow_env[@]+"${flow_env[@]}"}"
if [ "$mode" = gl ]; then
  place_window
  start_result_watch
  look_at_match
  keys_move
  look_at_result
  look_at_city
  back_in_city
fi
if [ "$mode" = abort ] || [ "$mode" = gl-abort ]; then
  abort_match
  stop_server
  check_zone_again "$run/server.log" 1001
  check_server_errors "$run/server.log"
  end_run "passed (abort)"
fi
finish_two_clients "$run" 20
stop_server
s="$run/server.log"

if [ "$mode" = flood ]; then
  grep -q -F "# 3000 actions sent" "$run/B/step" || fail "flood: Bea's client did not send its 3000 actions"
  closed=$(grep -c -E '^WARN .* - session [0-9]+ closed: it sent more than its relay budget' "$s")
  [ "$closed" = 1 ] || fail "flood: $closed budget warnings in server.log, not 1"
  grep -q -E '^WARN .* - session 2 closed: it sent more than its relay budget' "$s" ||
    fail "flood: the stand-in did not close Bea's session (2) for its flood"
  grep -q -F "its peer reads nothing" "$s" && fail "flood: a receiver was dropped for its full output"
  sent=$(sed -n -E 's/.*match 1: avatar 1003 sent ([0-9]+) actions.*/\1/p' "$s" | head -n 1)
  echo "tennis-flow-flood: the stand-in relayed ${sent:-no} of Bea's actions"
  [ -n "$sent" ] && [ "$sent" -lt 3000 ] || fail "flood: the stand-in relayed all of Bea's actions"
  expect "drop" "$s" "match 1: avatar 1003 dropped, team 1 wins by its exit"
  expect "end" "$s" "match 1 ended"
  expect "Ada stays" "$s" "session 1 closed"
  grep -q -F "# result winning team 1" "$run/A/step" || fail "end: Ada's client got no result naming team 1"
  c="$run/A/client.log"
  grep -q -F "[Network] Match results" "$c" || fail "end: Ada's client got no match results"
  grep -q -F "We are back from a sport, going to screen 0" "$c" || fail "back: Ada's client is not back in the city"
  check_server_errors "$s"
  end_run "passed"
fi

# The points as "N T SCORE" lines of a client's log.
points_of() {
  sed -n -E 's/.*tennis: point ([0-9]+) won by team ([12]) \([a-z ]+\) (games [0-9]+-[0-9]+ points [0-9A]+-[0-9A]+).*/\1 \2 \3/p' \
    "$1/client.log"
}
final_of() {
  sed -n -E 's/.*tennis: match won by team ([12]) .*(games [0-9]+-[0-9]+ points [0-9A]+-[0-9A]+).*/\1 \2/p' "$1/client.log"
}

# The independent scorer: plain tennis scoring of the points' winners, a
# game won with 4 points and 2 ahead (deuce and advantage), the set and the
# match won with 2 games (the sample's rules, no tie-break). For each point
# the expected score, as the clients print it (points of the game a point
# ends at 0-0); at the end the match's winner.
score_points() {
  awk '
    function call(n) { return n == 0 ? "0" : n == 1 ? "15" : n == 2 ? "30" : n == 3 ? "40" : "A" }
    BEGIN { p[1] = 0; p[2] = 0; g[1] = 0; g[2] = 0; winner = 0 }
    {
      if (winner) { print "after the end " $0; next }
      t = $2; o = 3 - t
      if (p[t] >= 3 && p[t] - p[o] >= 1) { g[t]++; p[1] = 0; p[2] = 0 }
      else if (p[t] == 3 && p[o] == 4) { p[o] = 3 }
      else { p[t]++ }
      if (g[t] == 2) { winner = t }
      shown = sprintf("games %d-%d points %s-%s", g[1], g[2], call(p[1]), call(p[2]))
      print $1, t, shown
    }
    END { print "winner", winner }'
}

# The judge of what each client's engine did (RUN/ROLE/track, written by
# tennis-flow.lua: the ball element's place each frame and the native score
# model's count), by the rules, not by the sample's lines. A point needs a
# stroke of the ball since the last one; the first landing of the ball after
# the last stroke decides it: in the other half and inside the lines (a
# ball's radius on a line is in), the striker's point (the other missed);
# on the striker's own side (short, or back from the net) or out, the other
# team's. The point comes once that ball is down. Landings within 25 cm of a
# line or the net, and points whose last stroke the window checks may have
# hidden by holding the court still, are not judged. Prints "point N TEAM LANDING" a point, "fail TEXT" for one
# against the rules.
judge_track() {
  awk -v r=3.4 -v hw=300 -v hl=700 -v margin=25 '
    function abs(v) { return v < 0 ? -v : v }
    function side(z) { return z < 0 ? 1 : 2 }
    function games(s, t,   n, i, p, g, sum) {
      n = split(s, p, ","); sum = 0
      for (i = 1; i < n; i++) { split(p[i], g, "-"); sum += g[t] }
      return sum
    }
    function points(s, t,   n, p, g) { n = split(s, p, ","); sub(/^g/, "", p[n]); split(p[n], g, "-"); return g[t] + 0 }
    # The team whose point turned score a into b (advantage lost is the
    # point of the other team).
    function scorer(a, b) {
      if (games(b, 1) > games(a, 1)) return 1
      if (games(b, 2) > games(a, 2)) return 2
      if (points(b, 1) > points(a, 1) || points(b, 2) < points(a, 2)) return 1
      if (points(b, 2) > points(a, 2) || points(b, 1) < points(a, 1)) return 2
      return 0
    }
    function flight(team) { flights++; striker = team; bounced = 0; down = 0; vx = vy = vz = 0; ay = 0; cool = 1; held = 0 }
    # The point that turned the score into sc at date t, judged on the
    # ball seen so far.
    function award(t,   team, expect, why, lx, lz, tau, gap, yat) {
      n++
      team = scorer(last, sc)
      if (held) { printf "point %d %d held\n", n, team; return }
      if (!flights) {
        printf "fail point %d: team %d scored with no stroke of the ball since the point before\n", n, team
        printf "point %d %d unplayed\n", n, team
        return
      }
      if (bounced) { lx = bx; lz = bz }
      else {
        gap = t - pt
        # Gravity only brings a falling ball down sooner than its speed says.
        yat = py + vy * gap
        if (gap < 300 && yat > 40) {
          printf "fail point %d: team %d scored at %d with the ball of team %d in the air (%.0f cm up, no landing yet)\n", n, team, t, striker, py
          printf "point %d %d in the air\n", n, team
          return
        }
        tau = 0
        if (vy < 0) {
          tau = (py - r) / -vy
          if (ay < 0 && vy * vy - 2 * ay * (py - r) >= 0) tau = (-vy - sqrt(vy * vy - 2 * ay * (py - r))) / ay
        }
        lx = px + vx * tau; lz = pz + vz * tau
      }
      if (abs(lz) < margin) why = "near the net"
      else if (side(lz) == striker) { expect = 3 - striker; why = "on its own side" }
      else if (abs(lx) > hw + r + margin || abs(lz) > hl + r + margin) { expect = 3 - striker; why = "out" }
      else if (abs(lx) > hw + r - margin || abs(lz) > hl + r - margin) why = "near a line"
      else { expect = striker; why = "in" }
      if (expect && expect != team)
        printf "fail point %d: team %d scored, but the last stroke was team %d'"'"'s, landing %s at %.0f,%.0f: team %d'"'"'s point\n", n, team, striker, why, lx, lz, expect
      printf "point %d %d %s %.0f,%.0f\n", n, team, why, lx, lz
    }
    { t = $2; x = $3; y = $4; z = $5; sc = $10 }
    NR == 1 { last = sc; px = x; py = y; pz = z; pt = t; still = 3; next }
    {
      if (sc != last) { award(t); last = sc; flights = 0; held = 0 }
      # Held still, the court keeps playing: a stroke or a landing may pass
      # unseen until the next stroke seen. The ball takes up its path again
      # where it is by then.
      if ($1 == "h") { held = 1; resumed = 1; next }
      if (resumed) { resumed = 0; px = x; py = y; pz = z; pt = t; vx = vy = vz = 0; still = 0; cool = 1; next }
      dt = t - pt
      dx = x - px; dy = y - py; dz = z - pz
      if (abs(dx) + abs(dy) + abs(dz) < 0.05) { still++ }
      else {
        turned = abs(dz) > 0.3 && abs(vz) > 0 && dz * vz < 0
        if (still >= 3) flight(side(z))
        # A stroke sends the ball back from the player (never at the net)
        # or up from low: a free ball does neither.
        else if (!cool && ((turned && abs(z) > 40) || dy > 50)) flight(side(z))
        else if (dt > 0) {
          # The level keeps the ball a radius up: it may rest there a frame.
          if (!bounced && down && dy > 0 && py < 30) { bounced = 1; bx = px; bz = pz }
          if (dy < 0) down = 1
          else if (dy > 0) down = 0
          if (vy != 0) ay = (dy / dt - vy) / dt
          vx = dx / dt; vy = dy / dt; vz = dz / dt
          cool = 0
        }
        still = 0
      }
      px = x; py = y; pz = z; pt = t
    }'
}
judged_points=""
for role in A B; do
  judged=$(judge_track <"$run/$role/track" 2>/dev/null)
  while read -r line; do fail "referee: client $role: ${line#fail }"; done < <(printf '%s\n' "$judged" | grep '^fail ')
  judged=$(printf '%s\n' "$judged" | grep '^point ')
  echo "tennis-flow: client $role's engine: $(printf '%s\n' "$judged" | grep -c .) points," \
    "$(printf '%s\n' "$judged" | grep -c -E ' (in|out|on its own side) ') judged by the ball's landing"
  [ "$role" = A ] && judged_points=$judged || b_judged=$judged
done
# Both engines showed the same ball: its landings agree, point by point.
landings_apart=$(join <(printf '%s\n' "$judged_points" | awk '$NF ~ /,/ { print $2, $NF }') \
  <(printf '%s\n' "$b_judged" | awk '$NF ~ /,/ { print $2, $NF }') |
  awk '{ split($2, a, ","); split($3, b, ","); if ((a[1] - b[1]) ^ 2 + (a[2] - b[2]) ^ 2 > 80 * 80) print "point " $1 ": " $2 " and " $3 }')
[ -z "$landings_apart" ] || fail "referee: the two clients' balls landed apart (cm): $landings_apart"
a_points=$(points_of "$run/A")
b_points=$(points_of "$run/B")
count=$(printf '%s\n' "$a_points" | grep -c . || true)
echo "tennis-flow: the points of Ada's client:"
grep -o -E 'tennis: point [0-9]+ won by team [12] \([a-z ]+\) .*' "$run/A/client.log"
if [ "$count" -lt 8 ]; then
  fail "points: $count played, fewer than 8"
fi
if [ "$a_points" != "$b_points" ]; then
  fail "points: the two clients' scores differ"
  diff <(printf '%s\n' "$a_points") <(printf '%s\n' "$b_points") >&2
fi
if [ "$(printf '%s\n' "$judged_points" | cut -d' ' -f2,3)" != "$(printf '%s\n' "$a_points" | cut -d' ' -f1,2)" ]; then
  fail "points: the points the client's lines give are not those its score model counted"
  diff <(printf '%s\n' "$judged_points" | cut -d' ' -f2,3) <(printf '%s\n' "$a_points" | cut -d' ' -f1,2) >&2
fi
expected=$(printf '%s\n' "$a_points" | score_points)
if [ "$(printf '%s\n' "$expected" | grep -v '^winner')" != "$a_points" ]; then
  fail "points: the score after a point is not the independent scorer's"
  diff <(printf '%s\n' "$expected" | grep -v '^winner') <(printf '%s\n' "$a_points") >&2
fi
winner=$(printf '%s\n' "$expected" | sed -n 's/^winner //p')
a_final=$(final_of "$run/A")
b_final=$(final_of "$run/B")
echo "tennis-flow: final: $a_final (independent scorer's winner: team $winner)"
[ -n "$a_final" ] || fail "end: Ada's client names no winner"
[ "$a_final" = "$b_final" ] || fail "end: the final scores differ: \"$a_final\" and \"$b_final\""
[ "${a_final%% *}" = "$winner" ] || fail "end: the clients' winner is not the independent scorer's ($winner)"

grep -q -F "game 1 created for Tennis" "$s" || fail "lobby: server.log lacks \"game 1 created for Tennis\""
grep -q -F "game 1 started on MSc" "$s" || fail "lobby: server.log lacks \"game 1 started on MSc\""
result=$(grep -F "match 1 result from avatar 1001: end reason 1, winning team " "$s" | head -n 1)
if [ -z "$result" ]; then
  fail "result: server.log lacks the result of avatar 1001 with end reason 1"
else
  echo "tennis-flow: $result" | sed -E 's/.*(match 1 result.*)/tennis-flow: \1/'
  printf '%s\n' "$result" | grep -q -F "winning team $winner," ||
    fail "result: the stand-in's result does not name team $winner"
  printf '%s\n' "$result" | grep -q -E ', [0-9]+ ms after the start' ||
    fail "result: the stand-in's result does not come after the start date"
fi
if [ -z "$mode" ] && grep -F "refused" "$s" | grep -q -F "result of avatar"; then
  fail "result: the stand-in refused a result"
fi
grep -q -F "match 1 result from avatar 1003" "$s" && fail "result: the stand-in took the result of Bea's client"
# The strokes each referee took: the same on both clients, whatever else
# came to either.
strokes_of() { sed -n -E 's/.*tennis: (stroke [0-9]+ of point [0-9]+: team [12] plays a [a-z]+).*/\1/p' "$1/client.log"; }
if [ "$(strokes_of "$run/A")" != "$(strokes_of "$run/B")" ]; then
  fail "strokes: the two referees did not take the same strokes"
  diff <(strokes_of "$run/A") <(strokes_of "$run/B") >&2
fi
if [ "$mode" = cheat ]; then
  b="$run/B/step"
  grep -q -F "# lob sent from 900 cm" "$b" || fail "cheat: Bea's client sent no lob before the first serve"
  grep -q -F "# stroke out of turn sent" "$b" || fail "cheat: Bea's client sent no stroke out of turn"
  grep -q -F "# false result sent" "$b" || fail "cheat: Bea's client sent no false result"
  echo "tennis-flow-cheat: $(grep -c -F "# stroke out of turn sent" "$b") strokes out of turn sent," \
    "$(grep -c -F "tennis: ignored: " "$run/A/client.log") events ignored by Ada's referee"
  # Bea's false claim came in the match and did not end it.
  expect "false result" "$s" "match 1: avatar 1003, not the room master, reports end reason 1, winning team 2"
  expect "true result" "$s" "match 1 result from avatar 1001: end reason 1, winning team $winner,"
fi
for avatar in 1001 1003; do
  sent=$(sed -n -E "s/.*match 1: avatar $avatar sent ([0-9]+) actions.*/\1/p" "$s" | head -n 1)
  echo "tennis-flow: avatar $avatar sent ${sent:-no} actions"
  [ "${sent:-0}" -gt 0 ] || fail "actions: avatar $avatar sent none through the match host"
done
grep -q -F "match 1 ended" "$s" || fail "end: server.log lacks \"match 1 ended\""
for avatar in 1001 1003; do
  check_zone_again "$s" "$avatar"
done
[ "$mode" = gl ] && check_positions
for role in A B; do
  c="$run/$role/client.log"
  # The players by their accounts' names (deliverable/server/avatars.json),
  # which only the match host gave: the flow names nobody.
  grep -q -F "tennis: match for avatar $([ "$role" = A ] && echo "1001 of team 1" || echo "1003 of team 2"), Ada Quill against Bea Strand" "$c" ||
    fail "names: client $role's match does not name Ada Quill and Bea Strand (see $c)"
  # The module itself shows the result and leaves for the city.
  grep -q -F "tennis: result: team $winner wins" "$c" || fail "end: client $role did not show the result"
  grep -q -F "tennis: back to the city" "$c" || fail "back: client $role's module did not go back by itself"
  grep -q -F "Tried to push unexistant menu MainMenu" "$c" && fail "menu: client $role has no MainMenu of its own"
  grep -q -F "tennis: from the menu to the in-game state" "$c" || fail "state: client $role did not reach the in-game state"
  grep -q -F "sample: UpdatePhysics dt 10" "$c" || fail "loop: client $role's fixed-step loop did not step"
  grep -q -F "[Network] Match results" "$c" || fail "end: client $role got no match results"
  grep -q -F "We are back from a sport, going to screen 0" "$c" || fail "back: client $role is not back in the city"
  grep -q -F "No avatar bimap found" "$c" && fail "ranking: client $role has no avatar table"
  grep -q -F "LagManager options not specified" "$c" && fail "lag: client $role has no [LagManager] options"
done

end_run "passed"
