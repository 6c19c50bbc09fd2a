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
passphrase=$(sed -n 's/^LUMEN_LAUNCH_PASSPHRASE:STRING=//p' "$build/CMakeCache.txt")
# The sample accounts of deliverable/server (its README names the passwords).
declare -A password=([A]='ada-offline-1' [B]='bea-offline-2')

for program in LumenfieldPark brisk-server brisk-command; do
  if [ ! -x "$build/bin/$program" ]; then
    echo "ball-flow: FAIL start: $build/bin/$program is not built" >&2
    exit 1
  fi
done

flow_name=ball-flow
# shellcheck source=flow-common.sh
source "$here/flow-common.sh"

step_of() { grep -v '^#' "$1/step" 2>/dev/null | tail -n 1; }

run=$(mktemp -d "${TMPDIR:-/tmp}/lumen-ball-XXXXXX")
mkdir -p "$run/shared"
make_data_folder "$run"
if ! start_server "$run"; then
  echo "ball-flow: FAIL start: brisk-server was not ready within 10 s (see $run/server.log)" >&2
  exit 1
fi

declare -A client
for role in A B; do
  home="$run/$role"
  mkdir -p "$home/home/data" "$home/home/config"
  mkdir -m 0700 "$home/runtime"
  (cd "$run/data" && exec env -i PATH=/usr/bin:/bin HOME="$home/home" XDG_DATA_HOME="$home/home/data" \
    XDG_CONFIG_HOME="$home/home/config" XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home" LANG=C \
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy BriskLOGGERCFG="$here/logger.cfg" LUMEN_FLOW_RUN="$home" \
    LUMEN_FLOW_PASSWORD="${password[$role]}" LUMEN_BALL_SHARED="$run/shared" LUMEN_BALL_ROLE="$role" \
    LUMEN_BALL_SPORT="$sport" LUMEN_CONNECTED_MODE=0 \
    "$build/bin/LumenfieldPark" "--passphrase=$passphrase" --nopopup --nosound --overridecfg=offline.cfg \
    "--run-script-at-start=$here/ball-flow.lua") </dev/null >"$home/client.out" 2>&1 &
  client[$role]=$!
  pids+=("${client[$role]}")
done

# Both flows end when ball-flow.lua writes "done" (or "failed") as its step.
while in_time; do
  finished=0
  for role in A B; do
    step=$(step_of "$run/$role")
    if [ "$step" = done ] || [ "$step" = failed ] || ! kill -0 "${client[$role]}" 2>/dev/null; then
      finished=$((finished + 1))
    fi
  done
  [ "$finished" = 2 ] && break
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
  pid=${client[$role]}
  if kill -0 "$pid" 2>/dev/null; then
    for ((i = 0; i < 25; i++)); do
      XDG_RUNTIME_DIR="$run/$role/runtime" "$build/bin/brisk-command" '[Quit]' >/dev/null 2>&1 && break
      sleep 0.2
    done
  fi
  if wait_for_exit "$pid" 10; then
    [ "$waited" = 0 ] || fail "quit: client $role ended with code $waited (see $run/$role/client.out)"
  else
    fail "quit: client $role did not end within 10 s after [Quit]; stopped by its pid"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
done
stop_server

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
  for avatar in 1001 1003; do
    sent=$(sed -n "s/.*match 1: avatar $avatar sent \([0-9]*\) actions.*/\1/p" "$s" | tail -n 1)
    [ "${sent:-0}" -gt 0 ] || fail "relay: avatar $avatar sent no actions (see $s)"
  done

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
  if grep -E '^(ERROR|FATAL) Quarrow\.Server' "$s" >&2; then
    fail "server errors: server.log holds the ERROR or FATAL lines above"
  fi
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

if [ "$failures" = 0 ]; then
  rm -rf "$run"
  echo "ball-flow: passed ($sport, two clients)"
  exit 0
fi
echo "ball-flow: $failures failure(s); run folder kept: $run" >&2
exit 1
