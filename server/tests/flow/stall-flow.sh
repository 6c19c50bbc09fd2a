#!/usr/bin/env bash
# A race of two headless clients, Ada's and Bea's, through the lobby as
# race-flow.sh runs it (ball-flow.lua), where Ada's client is stopped
# (SIGSTOP) for 2 s from a little before her racer would cross the line, then
# continued. Ada's client catches up with the race's clock and claims the time
# of a race without the stall; Bea crosses first meanwhile, and Ada must not
# rank before her: the stand-in's ranking and both clients' results put Ada
# second, with the time the stand-in judged by when her result came, which it
# sent Ada's client too.
#   stall-flow.sh SOURCE_DIR BUILD_DIR [Ski|Bobsleigh|Athletics] [leave]
# With "leave" Bea's client is killed instead, a second after the go: Ada's
# race goes on to its end, says on screen that Bea left, draws her racer as
# gone and ranks her as having left.
# Exit status 0 when every check holds; the run folder of a failed run is
# kept and named. The claims, the judged time and both results are printed.
set -u
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
sport=${3:-Ski}
mode=${4:-stall}
here="$src/server/tests/flow"
case "$sport" in
  Ski) module=Alpena stall_after=2.8 ;;
  Bobsleigh) module=Sledra stall_after=2.6 ;;
  Athletics) module=Strida stall_after=4.6 ;;
  *)
    echo "stall-flow: FAIL start: unknown sport \"$sport\" (Ski, Bobsleigh or Athletics)" >&2
    exit 1
    ;;
esac
# Every wait has this ceiling in all; a busy machine only makes it slower.
deadline=$((SECONDS + ${LUMEN_FLOW_TIME_LIMIT:-300}))
stall_seconds=2

flow_name=stall-flow
# shellcheck source=flow-common.sh
source "$here/flow-common.sh"
check_programs LumenfieldPark brisk-server brisk-command

# stall_before_finish: $stall_after s after client A's log says its race
# went (half a second before Ada's racer crosses), the client is stopped for
# $stall_seconds, then continued (stopped, stop_all's SIGKILL still ends it).
stall_before_finish() {
  local log="$run/A/client.log"
  until grep -q -F "race: $module race: go" "$log" 2>/dev/null; do
    if ! in_time || ! kill -0 "${client[A]}" 2>/dev/null || grep -q -x failed "$run/A/step" 2>/dev/null; then
      fail "stall: client A's race never went (see $log)"
      return
    fi
    sleep 0.02
  done
  # The wait before the stall and the stall itself: fixed lengths of the race's own clock.
  sleep "$stall_after"
  kill -STOP "${client[A]}"
  stalled_from=$(date +%s%N)
  sleep "$stall_seconds"
  kill -CONT "${client[A]}"
  echo "$flow_name: $sport: client A stopped $stall_after s after its go for $((($(date +%s%N) - stalled_from) / 1000000)) ms"
}

if [ "$mode" = leave ]; then
  flow_name=leave-flow
  run=$(mktemp -d "${TMPDIR:-/tmp}/lumen-leave-XXXXXX")
  make_data_folder "$run"
  if ! start_server "$run"; then
    echo "$flow_name: FAIL start: brisk-server was not ready within $exit_limit s (see $run/server.log)" >&2
    exit 1
  fi
  start_two_clients "$run" ball-flow.lua "" LUMEN_FLOW_SPORT="$sport" LUMEN_CONNECTED_MODE=0
  a="$run/A/client.log"
  until grep -q -F "race: $module race: go" "$a" 2>/dev/null; do
    if ! in_time || ! kill -0 "${client[A]}" 2>/dev/null || ! kill -0 "${client[B]}" 2>/dev/null; then
      fail "leave: client A's race never went (see $a)"
      break
    fi
    sleep 0.02
  done
  sleep 1
  kill -KILL "${client[B]}" 2>/dev/null
  wait "${client[B]}" 2>/dev/null
  until grep -q 'We are back from a sport, going to screen 0' "$a" 2>/dev/null; do
    in_time && kill -0 "${client[A]}" 2>/dev/null || break
    sleep 0.2
  done
  expect leave "$a" "race: Bea Strand left the race"
  expect leave "$a" "race: shown: Bea Strand left the race"
  expect leave "$a" "race: Bea Strand's racer drawn as gone"
  expect leave "$a" "race: Ada Quill finished in "
  expect leave "$a" "race: 2. Bea Strand left the race"
  expect leave "$a" "We are back from a sport, going to screen 0"
  grep -q "race: 2. Bea Strand DNF" "$a" && fail "leave: client A ranks Bea as not finished, not as gone"
  grep -o "race: [12]\. .*" "$a" | tail -n 2 | sed "s/^race: /$flow_name: client A's result: /"
  quit_client "client A" "${client[A]}" "$run/A" 10
  stop_server
  end_run "passed ($sport, client B killed a second after the go)"
fi

run=$(mktemp -d "${TMPDIR:-/tmp}/lumen-stall-XXXXXX")
make_data_folder "$run"
if ! start_server "$run"; then
  echo "$flow_name: FAIL start: brisk-server was not ready within $exit_limit s (see $run/server.log)" >&2
  exit 1
fi
start_two_clients "$run" ball-flow.lua "" LUMEN_FLOW_SPORT="$sport" LUMEN_CONNECTED_MODE=0
stall_before_finish
finish_two_clients "$run" 10
stop_server

a="$run/A/client.log"
b="$run/B/client.log"
s="$run/server.log"
# The result's lines, "1. NAME T s" and "2. NAME T s".
result_of() { grep -o 'race: [12]\. .* [0-9.]* s$' "$1" 2>/dev/null | tail -n 2 | sed 's/^race: //'; }
# The stand-in's line of an avatar's result: "CLAIMED MS" (its claimed time in
# seconds, when it came in ms after the start).
claim_of() {
  sed -n "s/.*match 1 result from avatar $1: finish in \([0-9.]*\) s, \([0-9]*\) ms after the start.*/\1 \2/p" "$s" |
    tail -n 1
}

if [ -f "$a" ] && [ -f "$b" ]; then
  expect lobby "$s" "game 1 started on "
  expect_each result "$s" "match 1 result from avatar 1001: finish in " "match 1 result from avatar 1003: finish in "
  expect ranking "$s" "match 1 rank 1: avatar 1003 in "
  expect ranking "$s" "match 1 rank 2: avatar 1001 in "
  expect result "$s" "match 1 ended"
  read -r ada_claim ada_came <<<"$(claim_of 1001)"
  read -r bea_claim bea_came <<<"$(claim_of 1003)"
  echo "$flow_name: $sport: Ada claims ${ada_claim:-?} s, her result came ${ada_came:-?} ms after the start;" \
    "Bea claims ${bea_claim:-?} s, hers came ${bea_came:-?} ms after it"
  if [ -n "${ada_came:-}" ] && [ -n "${bea_came:-}" ]; then
    [ "$bea_came" -lt "$ada_came" ] || fail "stall: Bea's result did not come first (the stall did not hold Ada back)"
  fi
  # A claim that left the stall out is corrected, by name.
  judged=$(grep -o "match 1: finish of avatar 1001 claimed in .*" "$s" | tail -n 1)
  if [ -n "${ada_claim:-}" ] && awk -v c="$ada_claim" -v m="$ada_came" 'BEGIN { exit !(c * 1000 < m - 1000) }'; then
    if [ -n "$judged" ]; then
      echo "$flow_name: $sport: the stand-in: \"$judged\""
    else
      fail "judge: Ada's claim of $ada_claim s, $ada_came ms after the start, was not corrected (no WARN in $s)"
    fi
  fi
  grep -q "^WARN .*finish of avatar 1003 claimed in" "$s" && fail "judge: Bea's honest claim was corrected"

  result_b=$(result_of "$b")
  result_a=$(result_of "$a")
  printf '%s\n' "$result_b" | sed "s/^/$flow_name: client B's result: /"
  printf '%s\n' "$result_a" | sed "s/^/$flow_name: client A's result: /"
  [ "$(printf '%s\n' "$result_b" | head -n 1 | sed -E 's/^1\. (.*) [0-9.]+ s$/\1/')" = "Bea Strand" ] ||
    fail "result: client B does not rank Bea first"
  [ "$(printf '%s\n' "$result_b" | sed -n 2p | sed -E 's/^2\. (.*) [0-9.]+ s$/\1/')" = "Ada Quill" ] ||
    fail "result: client B does not rank Ada second"
  # Client B shows Ada's judged time, not her claim.
  shown=$(printf '%s\n' "$result_b" | sed -n 's/^2\. Ada Quill \([0-9.]*\) s$/\1/p')
  kept=$(sed -n 's/.*match 1 rank 2: avatar 1001 in \([0-9.]*\) s.*/\1/p' "$s" | tail -n 1)
  if [ -n "$shown" ] && [ -n "$kept" ] &&
    ! awk -v a="$shown" -v b="$kept" 'BEGIN { d = a - b; exit !(d < 0.02 && d > -0.02) }'; then
    fail "result: client B shows Ada in $shown s, the stand-in ranked her in $kept s"
  fi
  # The judged result went to Ada's client too: it read Bea's result and,
  # once hers was corrected, its own.
  reads=$(grep -c -F "Read a command: 0x15 ( [Sport] Game Results )" "$a")
  want=1
  [ -n "$judged" ] && want=2
  [ "$reads" -ge "$want" ] || fail "result: client A read $reads race results from the stand-in, not $want"
  # Ada's own client shows the ranking the stand-in judged.
  [ "$(printf '%s\n' "$result_a" | head -n 1 | sed -E 's/^1\. (.*) [0-9.]+ s$/\1/')" = "Bea Strand" ] ||
    fail "result: client A does not rank Bea first"
  [ "$(printf '%s\n' "$result_a" | sed -n 2p | sed -E 's/^2\. (.*) [0-9.]+ s$/\1/')" = "Ada Quill" ] ||
    fail "result: client A does not rank Ada second"
  check_server_errors "$s"
else
  fail "logs: a client wrote no client.log in $run"
fi

end_run "passed ($sport, client A stopped ${stall_seconds} s from $stall_after s after its go)"
