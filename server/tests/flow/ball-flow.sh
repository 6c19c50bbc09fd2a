#!/usr/bin/env bash
# A ball sport's flow of two clients: Ada's and Bea's, headless, against one
# brisk-server, through login, the city zone and the sport's lobby to the
# sample match that every player's statechart plays, its result and both
# back in the city (ball-flow.lua). Then the logs: each score came from a
# ball trajectory's collision (the net's catch, or the basket's callback),
# both clients logged the same score events in the same order, the result
# both received names the side the scores say, and the stand-in served the
# room, relayed both clients' Actions and took the result after the start.
#   ball-flow.sh SOURCE_DIR BUILD_DIR Soccer|Basket
# Exit status 0 when every check holds; the run folder of a failed run is
# kept and named. The match's events (passes, shots, scores) are printed.
set -u
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
sport=${3:-Soccer}
here="$src/server/tests/flow"
case "$sport" in
  Soccer) match_code=MSr scored_by="the net of the" ;;
  Basket) match_code=MSd scored_by="the ball hits the ring" ;;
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

two_client_run ball ball-flow.lua "" 10 LUMEN_FLOW_SPORT="$sport" LUMEN_CONNECTED_MODE=0

a="$run/A/client.log"
b="$run/B/client.log"
s="$run/server.log"
# The match's lines, without the logger's prefix.
match_lines() { grep -o 'match: .*' "$1" 2>/dev/null; }
score_lines() { match_lines "$1" | grep -E '^match: score [0-9]+ - [0-9]+: '; }

if [ -f "$a" ] && [ -f "$b" ]; then
  position=()
  expect lobby "$s" "game 1 created for $sport"
  expect lobby "$s" "game 1 started on $match_code"
  for role in A B; do
    log="$run/$role/client.log"
    expect match "$log" "match: start load, 2 players"
    expect match "$log" "match: kick-off"
    # The other client's result may come before this one's clock runs out.
    expect_each match "$log" "match: end on " "[Network] Match results: winning team"
    expect "back in the city" "$log" "We are back from a sport, going to screen 0"
  done
  expect result "$s" "match 1 result from avatar 1001: end reason 1"
  expect result "$s" "match 1 ended"
  # Actions went both ways through the relay.
  check_relay "$s"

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
  for role in A B; do
    named=$(sed -n 's/.*\[Network\] Match results: winning team \([0-9]*\).*/\1/p' "$run/$role/client.log" | tail -n 1)
    [ "$named" = "$winner" ] ||
      fail "result: client $role's result names team ${named:-none}; the scores ($first - $second) say team $winner"
  done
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
