#!/usr/bin/env bash
# A race sport's flow of two clients: Ada's and Bea's, headless, against one
# brisk-server, through login, the city zone and the sport's lobby to the
# sample race, each client's racer driven by the automatic driver, to its
# result and both back in the city (ball-flow.lua goes the same way for the
# races). Then the logs: each client saw the other racer move by the moves
# that came over the match host, both clients logged both racers' finish
# times, equal to the step, and the same result, whose order follows the
# times; the stand-in relayed both clients' moves and ranked the times.
#   race-flow.sh SOURCE_DIR BUILD_DIR Ski|Bobsleigh|Athletics
# Exit status 0 when every check holds; the run folder of a failed run is
# kept and named. Both clients' finish times are printed.
set -u
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
sport=${3:-Bobsleigh}
here="$src/server/tests/flow"
case "$sport" in
  Ski) match_code=MSw module=Alpena ;;
  Bobsleigh) match_code=MSj module=Sledra ;;
  Athletics) match_code=MSl module=Strida ;;
  *)
    echo "race-flow: FAIL start: unknown sport \"$sport\" (Ski, Bobsleigh or Athletics)" >&2
    exit 1
    ;;
esac
# Every wait has this ceiling in all; a busy machine only makes it slower.
deadline=$((SECONDS + ${LUMEN_FLOW_TIME_LIMIT:-300}))
declare -A racer=([A]='Ada Quill' [B]='Bea Strand')

flow_name=race-flow
# shellcheck source=flow-common.sh
source "$here/flow-common.sh"
check_programs LumenfieldPark brisk-server brisk-command

two_client_run race ball-flow.lua "" 10 LUMEN_FLOW_SPORT="$sport" LUMEN_CONNECTED_MODE=0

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
    # The module opens its menu; the race runs in its in-game state.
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
  expect result "$s" "match 1 rank 2: avatar "
  expect result "$s" "match 1 ended"
  # Moves went both ways through the relay.
  check_relay "$s"

  # Both racers' times, equal to the step on both clients.
  for name in "${racer[A]}" "${racer[B]}"; do
    on_a=$(finish_of "$a" "$name")
    on_b=$(finish_of "$b" "$name")
    echo "race-flow: $sport, $name: client A: \"${on_a#race: }\", client B: \"${on_b#race: }\""
    [ -n "$on_a" ] || fail "times: client A logged no finish of $name"
    [ "$on_a" = "$on_b" ] || fail "times: the clients disagree on $name's finish"
  done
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
  check_server_errors "$s"
else
  fail "logs: a client wrote no client.log in $run"
fi

end_run "passed ($sport, two clients)"
