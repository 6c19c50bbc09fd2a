# Sourced by the collector tools (collector-in-client.sh, collector-probes.sh).

# collector_in_xvfb ARGS: without a display, the calling script runs again
# under xvfb-run (a 1280x720 screen) with the same arguments.
collector_in_xvfb() {
  if [ -z "${DISPLAY:-}" ] && [ -z "${COLLECTOR_IN_XVFB:-}" ]; then
    command -v xvfb-run >/dev/null || { echo "$0: no DISPLAY and no xvfb-run" >&2; exit 1; }
    exec env COLLECTOR_IN_XVFB=1 xvfb-run -a -s '-screen 0 1280x720x24' "$0" "$@"
  fi
}

# start_spinners: with COLLECTOR_BUSY=1, a spinning process on every core,
# at the caller's priority; stop_spinners ends them.
spinners=()
start_spinners() {
  [ "${COLLECTOR_BUSY:-0}" = 1 ] || return 0
  local core
  for ((core = 0; core < $(nproc); ++core)); do
    bash -c 'while :; do :; done' &
    spinners+=($!)
  done
}
stop_spinners() {
  local spinner
  for spinner in "${spinners[@]+"${spinners[@]}"}"; do kill "$spinner" 2>/dev/null || true; done
}
