#!/usr/bin/env bash
# The offline flow: the built client, headless, against brisk-server through
# login, avatar selection, the city zone, chat, a tennis lobby, a match to its
# result and the return to the city (flow.lua), then the launcher's update
# check against the same stand-in. Each run has a folder, ports, a command
# socket and logs of its own; the flow is run twice and the stand-in's INFO
# and higher lines of both runs must be equal.
#   run-flow.sh SOURCE_DIR BUILD_DIR [direct|proxy]
# The road of the back-end calls: "direct" (HTTP, the default) or "proxy"
# (through the game server's proxy service, as the sample's IsConnectedMode
# chooses when LUMEN_CONNECTED_MODE is 1).
# Exit status 0 when every check holds; the run folders of a failed run are
# kept and named.
set -u
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
road=${3:-direct}
case "$road" in
  direct) connected_mode=0 ;;
  proxy) connected_mode=1 ;;
  *)
    echo "run-flow: FAIL start: unknown road \"$road\" (direct or proxy)" >&2
    exit 1
    ;;
esac
here="$src/server/tests/flow"
# The flows and the launcher get this many seconds; ending the processes of a
# run takes at most 25 s more, all within CTest's limit (180 s). A process
# still running then is stopped by its pid and the step reached named.
deadline=$((SECONDS + ${LUMEN_FLOW_TIME_LIMIT:-140}))

flow_name=run-flow
# shellcheck source=flow-common.sh
source "$here/flow-common.sh"
check_programs LumenfieldPark brisk-server brisk-command Launcher
# The sample account of deliverable/server.
account_password=${password[A]}

# One flow run in a new folder, named in $last_run.
run_flow() {
  local run data ready server client status step i
  run=$(mktemp -d "${TMPDIR:-/tmp}/lumen-flow-XXXXXX")
  last_run=$run
  data="$run/data"
  make_data_folder "$run"
  if ! start_server "$run"; then
    fail "start: brisk-server was not ready within $exit_limit s (see $run/server.log)"
    return
  fi

  start_client "$data" "$run" flow.lua LUMEN_FLOW_PASSWORD="$account_password" \
    LUMEN_CONNECTED_MODE="$connected_mode"
  client=$started

  # The flow ends when flow.lua writes "done" (or "failed") as its step.
  while in_time; do
    step=$(step_of "$run")
    [ "$step" = done ] || [ "$step" = failed ] && break
    kill -0 "$client" 2>/dev/null || break
    sleep 0.1
  done
  step=$(step_of "$run")
  if [ "$step" != done ]; then
    in_time || fail "time limit: the flow did not end in time"
    fail "flow: stopped at step \"${step:-login}\" (see $run/step, $run/client.log)"
    grep '^# failed' "$run/step" >&2 2>/dev/null
  fi

  # The quit goes to this run's client: its command socket is in its own
  # runtime folder.
  quit_client "the client" "$client" "$run" 10

  if in_time; then
    check_launcher "$run"
  else
    fail "update check: not run, the time limit was reached"
  fi

  stop_server
}

# The launcher, headless, in a program folder of the run against the same
# stand-in: it asks for the launch page and the update feed; the sample feed
# lists nothing, so it offers only the start area. Ended by its pid.
check_launcher() {
  local run=$1 program="$1/launcher" user="$1/launcher-user" launcher i
  mkdir -p "$program" "$user/config/Brisk/Lumenfield Park" "$user/data"
  mkdir -m 0700 "$user/runtime"
  cp "$build/bin/Launcher" "$program/"
  cp "$run/data/launcher-offline.cfg" "$program/"
  printf '1,228,0,0\n' >"$program/LumenfieldPark.version"
  printf '[Personalization]\nTheme=T\nReference=R\nTimestamp=20261228\n' >"$program/Version.txt"
  printf '[#Game]\nexepath=LumenfieldPark\n[Include]\noffline=launcher-offline.cfg\n' >"$program/brisk.cfg"
  printf '[Settings]\nLauncherLog=1\n' >"$user/config/Brisk/Lumenfield Park/Launcher.ini"
  # Without a window the launcher presses the start area itself: the game it
  # starts only notes that it was started.
  printf '#!/bin/sh\necho started >"$(dirname "$0")/LumenfieldPark.started"\n' >"$program/LumenfieldPark"
  chmod +x "$program/LumenfieldPark"
  (cd "$program" && exec env -i PATH=/usr/bin:/bin HOME="$user" XDG_CONFIG_HOME="$user/config" \
    XDG_DATA_HOME="$user/data" XDG_RUNTIME_DIR="$user/runtime" TMPDIR="$user" LANG=C no_proxy=127.0.0.1 \
    SDL_VIDEODRIVER=dummy ./Launcher) </dev/null >/dev/null 2>"$run/launcher.log" &
  launcher=$!
  pids+=("$launcher")
  for ((i = 0; i < 300 && SECONDS < deadline; i++)); do
    grep -q -F 'Update Buttons: Start' "$run/launcher.log" 2>/dev/null && break
    kill -0 "$launcher" 2>/dev/null || break
    sleep 0.1
  done
  # The start it makes then is announced to the stand-in: both runs wait for
  # it, so that their server lines stay alike.
  for ((i = 0; i < 50 && SECONDS < deadline; i++)); do
    grep -q -F 'Notify: ' "$run/launcher.log" 2>/dev/null && break
    kill -0 "$launcher" 2>/dev/null || break
    sleep 0.1
  done
  if ! wait_for_exit "$launcher" 5; then
    kill -TERM "$launcher" 2>/dev/null
    wait_for_exit "$launcher" 5 || kill -KILL "$launcher" 2>/dev/null
    wait "$launcher" 2>/dev/null
  fi
  if ! grep -q -x -F 'Update Buttons: Start ' "$run/launcher.log"; then
    fail "update check: launcher.log lacks \"Update Buttons: Start \" (only the start area)"
  fi
  if grep -q -F 'Queuing ' "$run/launcher.log"; then
    fail "update check: the launcher queued an update of the sample feed"
  fi
}

# The lines the issue lists, each in this order within its file.
check_logs() {
  local run=$1 c="$1/client.log" s="$1/server.log"
  position=()
  [ -f "$c" ] || { fail "logs: no client.log in $run"; return; }
  if [ "$road" = direct ]; then
    expect connect "$c" "Standalone client,  using direct connection to JavaNET service."
  elif grep -q -F "Standalone client," "$c"; then
    fail "connect: the proxy road's client.log says it is a standalone client"
  fi
  expect connect "$s" "session 1 connected"
  expect login "$s" "login accepted for account Ada"
  expect login "$c" "LoginComplete partition["
  expect selection "$s" "avatar 1001 selected"
  # The city registers its sport and exchange services when the avatar is
  # selected, the login client its own after: ACH comes after EXC.
  expect_each selection "$s" "partition registered for ACH" "partition registered for EXC"
  expect selection "$c" "AuthErrorHandler code[0] correlator["
  expect selection "$c" "HandleBlackList[0]"
  expect "city zone" "$c" "SpawnACK received by avatardId[1001]"
  expect "city zone" "$c" "SendP2PSpawn avatarId 1001"
  expect "city zone" "$c" "SpawnReply from avatarId[900]"
  expect "city zone" "$s" "avatar 1001 entered instance "
  expect chat "$s" "chat 6 from 1001 relayed to 0"
  expect chat "$c" "Avatar 900 says:" "echo: hello"
  local carried="over http"
  [ "$road" = proxy ] && carried="through the proxy"
  expect services "$s" "MNY command 1 $carried"
  expect services "$run/step" "# money 1500 0"
  expect services "$s" "QLB command 24 $carried"
  expect services "$run/step" "# quest 301 rewards 2 first REWARD_GOLD"
  expect services "$s" "avatar 1001 entered the missions"
  expect services "$run/step" "# missions entered"
  expect services "$run/step" "# clubs of 1001: 0"
  expect services "$run/step" "# group members 0"
  expect services "$s" "invitation from 1001 to 900 answered 1"
  expect services "$run/step" "# invitation answered 1"
  if grep -E 'not served: (NPC|GRP) ' "$s" >&2; then
    fail "services: the stand-in did not serve the NPC or group requests above"
  fi
  expect lobby "$s" "game 1 created for Tennis"
  expect lobby "$s" "game 1 started on MSc"
  expect lobby "$c" "Avatar[1001] Event on waiting room[1]"
  # The sport's engine starts the clock synchronisation when it is made, so
  # the clock is synchronised before the entry goes; the ready needs it.
  expect match "$c" "Sync done"
  # The module's [LagManager] reaches the match client's lag manager.
  grep -q -F "Setting DisplayTooMuchLagIndicator : 1" "$c" ||
    fail "match: client.log lacks \"Setting DisplayTooMuchLagIndicator : 1\""
  if grep -q -F "LagManager options not specified" "$c"; then
    fail "match: client.log holds \"LagManager options not specified\""
  fi
  expect match "$c" "Sending entry"
  expect match "$c" "Receiving StartLoad"
  expect match "$c" "Sending ready"
  expect match "$c" "[Network] Start received for avatar: 1001"
  expect match "$s" "match 1 result from avatar 1001: end reason "
  expect match "$c" "[Network] Match results"
  expect match "$s" "match 1 ended"
  expect "back in the city" "$c" "Register back from sport callback"
  expect "back in the city" "$c" "We are back from a sport, going to screen 0"
  expect end "$s" "session 1 closed"
  expect "update check" "$s" "http 200 /launcher/launcher.php"
  expect "update check" "$s" "http 200 /update/Server.xml" "cur=1228"
  check_server_errors "$s"
  local file
  for file in "$c" "$s" "$run/client.out" "$run/launcher.log" "$run/step"; do
    [ -f "$file" ] && grep -q -F -- "$account_password" "$file" && fail "password: $(basename "$file") holds the password"
  done
  if grep -E '^(ERROR|FATAL) ' "$c" >/dev/null; then
    echo "run-flow: the client's ERROR lines, for reading:" >&2
    grep -E '^(ERROR|FATAL) ' "$c" | head -n 40 >&2
  fi
}

# The stand-in's INFO and higher lines, with the numbers of its ports (each
# run binds its own) and the measured keep-alive lag (a round trip on this
# machine, not a value of the stand-in) masked; the periodic lag reports and
# the lag warnings, as many as the machine's pace gives, are left out.
server_lines() {
  grep -E '^(INFO|WARN|ERROR|FATAL) Quarrow\.Server' "$1/server.log" |
    grep -v -E 'match [0-9]+ lag: |lag of avatar [0-9]+ ' |
    sed -E -e 's/127\.0\.0\.1:[0-9]+/127.0.0.1:PORT/g' -e 's/, lag [0-9]+ ms/, lag N ms/' \
      -e 's/, [0-9]+ ms after the start/, N ms after the start/'
}

# Edits of the checkout's own are no fault of the run: only what changes counts.
deliverable_status() {
  git -C "$src" status --porcelain --untracked-files=all -- deliverable 2>/dev/null
}
deliverable_before=$(deliverable_status)

run_flow
first=$last_run
stop_all
check_logs "$first"
if [ "$failures" != 0 ]; then
  echo "run-flow: $failures failure(s) in the first run (no second run); run folder kept: $first" >&2
  exit 1
fi
if [ "${LUMEN_FLOW_ONCE:-0}" = 1 ]; then
  # One run only, for working on the flow: no comparison.
  echo "run-flow: passed ($road road, one run: $first)"
  exit 0
fi
run_flow
second=$last_run
stop_all
check_logs "$second"
[ "$(deliverable_status)" = "$deliverable_before" ] || fail "sound: the runs wrote into deliverable/"
if ! diff <(server_lines "$first") <(server_lines "$second") >"$second/server-lines.diff"; then
  fail "determinism: the two runs' INFO and higher Quarrow.Server lines differ (see $second/server-lines.diff)"
  head -n 20 "$second/server-lines.diff" >&2
fi
if [ "$failures" = 0 ]; then
  rm -rf "$first" "$second"
  echo "run-flow: passed ($road road, two runs)"
  exit 0
fi
echo "run-flow: $failures failure(s) in the second run; run folders kept: $first $second" >&2
exit 1
