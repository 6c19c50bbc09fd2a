#!/usr/bin/env bash
# tools/collector-probes.sh BUILD_DIR LEVEL [SECONDS]
# The collector in the running client as the kernel sees it, apart from the
# collector's own statistics: uprobes on the collector's frame step
# (SYS::GarbageCollector::CollectALittle, entry to return) and on the end of
# the loading's full collection (FullCollect), with the signals libgc stops
# and restarts the world with (SIGPWR, SIGXCPU: the signal_generate
# tracepoint). The client plays LEVEL (--nomenu --firstlevel=LEVEL, its own
# settings, no server) for SECONDS (30) in a window; COLLECTOR_BUSY=1 keeps a
# spinning process on every core meanwhile. Prints the longest frame step and
# world stop over the whole run and from the level's start (the end of the
# loading's full collection, after which the loading screen goes).
# Needs root (tracefs) and perf; draws under Xvfb with Mesa (through xvfb-run
# when DISPLAY is not set).
set -euo pipefail
if [ $# -lt 2 ] || [ ! -d "$1" ]; then
  echo "usage: $0 BUILD_DIR LEVEL [SECONDS]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
level=$2
seconds=${3:-30}
case "$level" in *[!A-Za-z0-9_]* | "") echo "$0: bad level name '$level'" >&2; exit 2 ;; esac
case "$seconds" in *[!0-9]* | "") echo "$0: bad seconds '$seconds'" >&2; exit 2 ;; esac
top=$(cd "$(dirname "$0")/.." && pwd)
client="$build/bin/LumenfieldPark"
[ -x "$client" ] || { echo "$0: no client at $client" >&2; exit 1; }
command -v perf >/dev/null || { echo "$0: no perf" >&2; exit 1; }
tracefs=/sys/kernel/tracing
[ -w "$tracefs/uprobe_events" ] || { echo "$0: $tracefs/uprobe_events is not writable (root and tracefs needed)" >&2; exit 1; }

# shellcheck source=collector-common.sh
source "$top/tools/collector-common.sh"
collector_in_xvfb "$@"

# A probe is set at a file offset: the symbol's address less its loadable
# segment's address, plus the segment's offset in the file.
offset() {
  local address type off va file mem flags align
  address=$(nm "$client" | awk -v name="$1" '$3 == name { print $1; exit }')
  [ -n "$address" ] || { echo "$0: no symbol $1 in $client" >&2; return 1; }
  address=$((16#$address))
  while read -r type off va _ file mem flags align; do
    [ "$type" = LOAD ] || continue
    if [ "$address" -ge $((va)) ] && [ "$address" -lt $((va + mem)) ]; then
      printf '0x%x\n' $((address - va + off))
      return 0
    fi
  done < <(readelf -lW "$client")
  echo "$0: $1 lies in no loadable segment of $client" >&2
  return 1
}
passphrase=$(sed -n 's/^LUMEN_LAUNCH_PASSPHRASE:STRING=//p' "$build/CMakeCache.txt")
step=$(offset _ZN3SYS16GarbageCollector14CollectALittleEd) || exit 1
full=$(offset _ZN3SYS16GarbageCollector11FullCollectEv) || exit 1

out="$build/Testing/collector-probes-$level"
rm -rf "$out"
mkdir -p "$out/home" "$out/runtime"
chmod 700 "$out/runtime"
group=lumen$$
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  stop_spinners
  for probe in step stepret fullret; do echo "-:$group/$probe" >>"$tracefs/uprobe_events" 2>/dev/null || true; done
}
trap cleanup EXIT
{
  echo "p:$group/step $client:$step"
  echo "r:$group/stepret $client:$step"
  echo "r:$group/fullret $client:$full"
} >>"$tracefs/uprobe_events"
start_spinners

(cd "$top/deliverable" &&
  exec env HOME="$out/home" XDG_RUNTIME_DIR="$out/runtime" SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 \
    SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null \
    perf record -q -k CLOCK_MONOTONIC -o "$out/perf.data" \
    -e "$group:step" -e "$group:stepret" -e "$group:fullret" -e signal:signal_generate -- \
    "$client" "--passphrase=$passphrase" --render-api d3d9 --window --width 1280 --height 720 --nomenu --firstlevel="$level" >"$out/client.log" 2>&1) &
pid=$!
sleep "$seconds"
# The client, not perf: perf writes its data once the client has ended.
pkill -TERM -P "$pid" 2>/dev/null || true
wait "$pid" || true
pid=

perf script -i "$out/perf.data" 2>/dev/null | awk -v group="$group" -v level="$level" -v busy="${COLLECTOR_BUSY:-0}" '
  {
    t = ""
    for (i = 1; i <= NF; i++)
      if ($i ~ /^[0-9]+\.[0-9]+:$/) { t = substr($i, 1, length($i) - 1) + 0; ev = $(i + 1); tid = $(i - 2); break }
    if (t == "") next
    sub(/:$/, "", ev)
    sub(/__return$/, "", ev)
    if (first == "") first = t
    if (ev == group ":fullret") { start = t; fulls++ }
    else if (ev == group ":step") at[tid] = t
    else if (ev == group ":stepret" && (tid in at)) { steps++; d[steps] = t - at[tid]; e[steps] = t; delete at[tid] }
    else if (ev == "signal:signal_generate") {
      sig = ""
      for (j = i; j <= NF; j++) if ($j ~ /^sig=/) sig = substr($j, 5) + 0
      # Stop signals to each thread, then restart signals: one stop of the world.
      if (sig == 30 && (!open || restarted)) { stops++; s0[stops] = t; s1[stops] = t; open = 1; restarted = 0 }
      if (sig == 24 && open) { s1[stops] = t; restarted = 1 }
    }
  }
  END {
    from = fulls ? start : first
    for (k = 1; k <= steps; k++) {
      if (d[k] > step) step = d[k]
      if (e[k] >= from) { later++; if (d[k] > stepLater) stepLater = d[k] }
    }
    for (k = 1; k <= stops; k++) {
      w = s1[k] - s0[k]
      if (w > stop) stop = w
      if (s0[k] >= from) { stopsLater++; if (w > stopLater) stopLater = w }
    }
    printf "collector probes, %s%s: whole run %d frame steps, longest %.2f ms; %d world stops, longest %.2f ms\n",
      level, busy == 1 ? ", every core busy" : "", steps, step * 1e3, stops, stop * 1e3
    printf "collector probes, %s%s: from the level start (%.1f s into the run, the end of the loading%s full collection): %d frame steps, longest %.2f ms; %d world stops, longest %.2f ms\n",
      level, busy == 1 ? ", every core busy" : "", from - first, "\047s", later, stepLater * 1e3, stopsLater + 0, stopLater * 1e3
  }'
