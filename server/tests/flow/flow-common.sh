# What the offline flows share (sourced by run-flow.sh and ball-flow.sh): the
# failure count, the started processes stopped by their pids when the script
# ends, the time limit, waits for a process's exit, ordered log expectations,
# the run's data folder laid out as ./run.sh --offline lays it out, and the
# stand-in started on it. The flow sets flow_name, src, build, here and
# deadline before sourcing this file.

failures=0
fail() {
  echo "$flow_name: FAIL $*" >&2
  failures=$((failures + 1))
}

# Started processes, each stopped by its pid when the script ends.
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

# Waits up to $2 seconds for process $1; its exit code in $waited, or empty.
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

# expect STEP FILE TEXT [ALSO]: a line of FILE after the last match of this
# file holds TEXT (and ALSO); lines are matched in the order of the calls.
declare -A position
expect() {
  local step=$1 file=$2 text=$3 also=${4:-} from found
  from=${position[$file]:-0}
  # -a: one stray byte in a log (a line cut by a thread at exit) must not turn
  # the whole file into "binary file matches".
  found=$(tail -n +"$((from + 1))" "$file" | grep -a -n -F -- "$text" | { if [ -n "$also" ]; then grep -a -F -- "$also"; else cat; fi; } |
    head -n 1 | cut -d: -f1)
  if [ -z "$found" ]; then
    if grep -q -F -- "$text" "$file"; then
      fail "$step: $(basename "$file") holds \"$text\"${also:+ with \"$also\"} only before the line of the step before"
    else
      fail "$step: $(basename "$file") lacks \"$text\"${also:+ with \"$also\"}"
    fi
    return
  fi
  position[$file]=$((from + found))
}

# expect_each STEP FILE TEXT...: each TEXT on a line after the last match,
# in any order among themselves.
expect_each() {
  local step=$1 file=$2 from last text
  shift 2
  from=${position[$file]:-0}
  last=$from
  for text in "$@"; do
    position[$file]=$from
    expect "$step" "$file" "$text"
    [ "${position[$file]}" -gt "$last" ] && last=${position[$file]}
  done
  position[$file]=$last
}

# make_data_folder RUN: RUN/data as ./run.sh --offline lays out
# build/offline/data: the deliverable's entries linked, its brisk.cfg copied.
make_data_folder() {
  local entry
  mkdir -p "$1/data"
  for entry in "$src/deliverable"/*; do
    if [ "$(basename "$entry")" = brisk.cfg ]; then
      cp "$entry" "$1/data/"
    else
      ln -s "$entry" "$1/data/"
    fi
  done
}

# start_server RUN: brisk-server on RUN/data with its log in RUN/server.log;
# its pid in $server. False when it was not ready within 10 s.
start_server() {
  local run=$1 i
  BriskLOGGERCFG="$here/server-logger.cfg" "$build/bin/brisk-server" --deterministic --port 0 \
    --data "$src/deliverable/server" --client-dir "$run/data" --ready-file "$run/ready" </dev/null >/dev/null \
    2>"$run/server.log" &
  server=$!
  pids+=("$server")
  for ((i = 0; i < 100; i++)); do
    [ -s "$run/ready" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$run/ready" ]
}

# stop_server: SIGTERM, then its exit within 10 s (code 0) is checked.
stop_server() {
  kill -TERM "$server" 2>/dev/null
  if wait_for_exit "$server" 10; then
    [ "$waited" = 0 ] || fail "stop: brisk-server ended with code $waited after SIGTERM"
  else
    fail "stop: brisk-server did not end within 10 s of SIGTERM; stopped by its pid"
    kill -KILL "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
}
