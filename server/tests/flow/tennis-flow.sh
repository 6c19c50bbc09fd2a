#!/usr/bin/env bash
# The tennis flow of two clients: Ada's and Bea's, headless, against one
# brisk-server, through login, the city zone and the tennis lobby (Ada's
# client creates the game, Bea's joins it) to a match that both players'
# statecharts play point by point, its result and both back in the city
# (tennis-flow.lua). Then the logs: both clients give the same score after
# every point and the same final score, at least 8 points are played, the
# stand-in relayed Actions both ways, the result came after the start date
# and names the winner that an independent scorer (below, not the project's
# score model) gives for the points' sequence.
#   tennis-flow.sh SOURCE_DIR BUILD_DIR
# Exit status 0 when every check holds; the run folder of a failed run is
# kept and named.
set -u
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# Every wait has this ceiling in all; a busy machine only makes it slower.
deadline=$((SECONDS + ${LUMEN_FLOW_TIME_LIMIT:-330}))
passphrase=$(sed -n 's/^LUMEN_LAUNCH_PASSPHRASE:STRING=//p' "$build/CMakeCache.txt")
# The sample accounts of deliverable/server (its README names the passwords).
declare -A password=([A]='ada-offline-1' [B]='bea-offline-2')

for program in LumenfieldPark brisk-server brisk-command; do
  if [ ! -x "$build/bin/$program" ]; then
    echo "tennis-flow: FAIL start: $build/bin/$program is not built" >&2
    exit 1
  fi
done

failures=0
fail() {
  echo "tennis-flow: FAIL $*" >&2
  failures=$((failures + 1))
}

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

step_of() { grep -v '^#' "$1/step" 2>/dev/null | tail -n 1; }

run=$(mktemp -d "${TMPDIR:-/tmp}/lumen-tennis-XXXXXX")
data="$run/data"
mkdir -p "$data" "$run/shared"
for entry in "$src/deliverable"/*; do
  if [ "$(basename "$entry")" = brisk.cfg ]; then
    cp "$entry" "$data/"
  else
    ln -s "$entry" "$data/"
  fi
done
ready="$run/ready"
BriskLOGGERCFG="$here/server-logger.cfg" "$build/bin/brisk-server" --deterministic --port 0 \
  --data "$src/deliverable/server" --client-dir "$data" --ready-file "$ready" </dev/null >/dev/null 2>"$run/server.log" &
server=$!
pids+=("$server")
while in_time && [ ! -s "$ready" ] && kill -0 "$server" 2>/dev/null; do
  sleep 0.1
done
if [ ! -s "$ready" ]; then
  echo "tennis-flow: FAIL start: brisk-server was not ready (see $run/server.log)" >&2
  exit 1
fi

declare -A client
for role in A B; do
  if [ "$role" = B ]; then
    # Bea's client joins the game Ada's has made: it starts once Ada's is in
    # its waiting room.
    while in_time && [ "$(step_of "$run/A")" != "waiting room" ] && [ "$(step_of "$run/A")" != failed ] &&
      kill -0 "${client[A]}" 2>/dev/null; do
      sleep 0.2
    done
  fi
  folder="$run/$role"
  mkdir -p "$folder/home/data" "$folder/home/config"
  mkdir -m 0700 "$folder/runtime"
  (cd "$data" && exec env -i PATH=/usr/bin:/bin HOME="$folder/home" XDG_DATA_HOME="$folder/home/data" \
    XDG_CONFIG_HOME="$folder/home/config" XDG_RUNTIME_DIR="$folder/runtime" TMPDIR="$folder" LANG=C \
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy BriskLOGGERCFG="$here/logger.cfg" LUMEN_FLOW_RUN="$folder" \
    LUMEN_TENNIS_SHARED="$run/shared" LUMEN_TENNIS_ROLE="$role" LUMEN_FLOW_PASSWORD="${password[$role]}" \
    "$build/bin/LumenfieldPark" "--passphrase=$passphrase" --nopopup --nosound --overridecfg=offline.cfg \
    "--run-script-at-start=$here/tennis-flow.lua") </dev/null >"$folder/client.out" 2>&1 &
  client[$role]=$!
  pids+=("${client[$role]}")
done

# Both flows end when their scripts write "done" (or "failed").
while in_time; do
  finished=0
  for role in A B; do
    step=$(step_of "$run/$role")
    if [ "$step" = done ] || [ "$step" = failed ] || ! kill -0 "${client[$role]}" 2>/dev/null; then
      finished=$((finished + 1))
    fi
  done
  [ "$finished" = 2 ] && break
  # One flow failed: the other waits for it in vain.
  grep -q -x failed "$run/A/step" "$run/B/step" 2>/dev/null && break
  sleep 0.2
done
for role in A B; do
  step=$(step_of "$run/$role")
  if [ "$step" != done ]; then
    in_time || fail "time limit: client $role did not end its flow in time"
    fail "flow $role: stopped at step \"${step:-login}\" (see $run/$role/step, $run/$role/client.log)"
    grep '^# failed' "$run/$role/step" >&2 2>/dev/null
  fi
done

for role in A B; do
  if kill -0 "${client[$role]}" 2>/dev/null; then
    for ((i = 0; i < 25; i++)); do
      XDG_RUNTIME_DIR="$run/$role/runtime" "$build/bin/brisk-command" '[Quit]' >/dev/null 2>&1 && break
      sleep 0.2
    done
  fi
  if wait_for_exit "${client[$role]}" 20; then
    [ "$waited" = 0 ] || fail "quit: client $role ended with code $waited (see $run/$role/client.out)"
  else
    fail "quit: client $role did not end within 20 s after [Quit]; stopped by its pid"
    kill -KILL "${client[$role]}" 2>/dev/null
  fi
done
kill -TERM "$server" 2>/dev/null
wait_for_exit "$server" 10 || kill -KILL "$server" 2>/dev/null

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

s="$run/server.log"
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
if grep -q -F "result of avatar" "$s" && grep -F "refused" "$s" | grep -q -F "result of avatar"; then
  fail "result: the stand-in refused a result"
fi
for avatar in 1001 1003; do
  sent=$(sed -n -E "s/.*match 1: avatar $avatar sent ([0-9]+) actions.*/\1/p" "$s" | head -n 1)
  echo "tennis-flow: avatar $avatar sent ${sent:-no} actions"
  [ "${sent:-0}" -gt 0 ] || fail "actions: avatar $avatar sent none through the match host"
done
grep -q -F "match 1 ended" "$s" || fail "end: server.log lacks \"match 1 ended\""
for role in A B; do
  c="$run/$role/client.log"
  grep -q -F "[Network] Match results" "$c" || fail "end: client $role got no match results"
  grep -q -F "We are back from a sport, going to screen 0" "$c" || fail "back: client $role is not back in the city"
  grep -q -F "No avatar bimap found" "$c" && fail "ranking: client $role has no avatar table"
  grep -q -F "LagManager options not specified" "$c" && fail "lag: client $role has no [LagManager] options"
done

if [ "$failures" = 0 ]; then
  # LUMEN_FLOW_KEEP=1 keeps the logs of a passing run too.
  if [ -n "${LUMEN_FLOW_KEEP:-}" ]; then echo "tennis-flow: run folder kept: $run"; else rm -rf "$run"; fi
  echo "tennis-flow: passed"
  exit 0
fi
echo "tennis-flow: $failures failure(s); run folder kept: $run" >&2
exit 1
