#!/usr/bin/env bash
# tools/collector-in-client.sh BUILD_DIR [SECONDS]
# The collector in the running client: a level (COLLECTOR_LEVEL, the sample
# city by default; Boxes and Boxes5000 hold 1000 and 5000 elements with their
# models and scene nodes, the client's own collected heap; --nomenu
# --firstlevel=LEVEL, no server) with a script data set besides (300,000
# linked Lua tables made at the start, then about 5 MB/s of Lua garbage),
# played for SECONDS (60) from the first in-game tick. COLLECTOR_ARGS adds
# client options (--incrementalgc). The figures are the collector's own
# (--gcstatistics prints them every 10 s and at the end of each loading):
# its longest stop of the world and the frame loop's longest collection step
# from the end of the level's loading (the level's first frames and its
# start included) to the end, and over the whole run, start-up and loading
# included.
# Draws under Xvfb with Mesa (through xvfb-run when DISPLAY is not set).
# The engine's frame times over the level's stay (interval mean, p99 and
# worst, the loop thread's CPU a frame) are printed beside them.
# COLLECTOR_TAG names the run's folder (runs side by side).
# COLLECTOR_BUSY=1 keeps every core of the machine busy (a spinning process
# a core, at the client's own priority) while the client runs.
# With BENCH_JSON=FILE the figure is also written as a row of ./bench.sh's
# table (longest stop or step against 5 ms).
set -euo pipefail
level=${COLLECTOR_LEVEL:-City}
case "$level" in *[!A-Za-z0-9_]* | "") echo "$0: bad level name '$level'" >&2; exit 2 ;; esac
case "${COLLECTOR_TAG:-}" in *[!A-Za-z0-9_]*) echo "$0: bad tag '$COLLECTOR_TAG'" >&2; exit 2 ;; esac

if [ $# -lt 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 BUILD_DIR [SECONDS]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
seconds=${2:-60}
top=$(cd "$(dirname "$0")/.." && pwd)
client="$build/bin/LumenfieldPark"
[ -x "$client" ] || { echo "$0: no client at $client" >&2; exit 1; }

# shellcheck source=collector-common.sh
source "$top/tools/collector-common.sh"
collector_in_xvfb "$@"

out="$build/Testing/collector-in-client-$level${COLLECTOR_TAG:+-$COLLECTOR_TAG}"
rm -rf "$out"
mkdir -p "$out/home" "$out/runtime"
chmod 700 "$out/runtime"
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  stop_spinners
}
trap cleanup EXIT
busy=${COLLECTOR_BUSY:-0}
start_spinners

cat >"$out/start.lua" <<EOF
local dir = "$out"
local function Write(file, text)
  local f = io.open(dir .. "/" .. file .. ".part", "w")
  f:write(text)
  f:close()
  os.rename(dir .. "/" .. file .. ".part", dir .. "/" .. file)
end
-- The data set scripts keep: 300,000 tables, each linked to the one before.
local head
for i = 1, 300000 do
  head = { next = head, id = i, x = i * 0.5, name = "item" }
end
CollectorDataSet = head
-- Garbage: a table of three fields costs about 220 bytes. The tables a tick
-- makes follow the ticks' rate, for about 5 MB every second.
local perTick, tableBytes, target = 240, 220, 5 * 1048576
local made, ticks, started, began = 0, 0, nil, os.time()
local second, madeThisSecond = os.time(), 0
local function Tick()
  ticks = ticks + 1
  for i = 1, perTick do
    local t = { a = i, b = ticks, c = "x" }
  end
  made = made + perTick * tableBytes
  madeThisSecond = madeThisSecond + perTick * tableBytes
  if os.time() ~= second then
    perTick = math.max(1, math.floor(perTick * target / math.max(madeThisSecond, 1) + 0.5))
    second, madeThisSecond = os.time(), 0
  end
  if GameEngine:GetCurrentState() == GameEngine.States.Game then
    if not started then
      started = os.time()
      made = 0
      GameEngine:ResetFrameTimes()
      Write("level", "")
    elseif os.time() - started >= $seconds + 10 then
      Write("frames", GameEngine:GetFrameTimes() .. "\n")
      Write("done", string.format("%.1f", made / (os.time() - started) / 1048576))
      StartGame("Exit")
      return
    end
  end
  if os.time() - began > $seconds + 300 then
    StartGame("Exit")
    return
  end
  GameEngine.RealTime:AddLuaCallback(Tick, 10)
end
GameEngine.RealTime:AddLuaCallback(Tick, 10)
EOF

passphrase=$(sed -n 's/^LUMEN_LAUNCH_PASSPHRASE:STRING=//p' "$build/CMakeCache.txt")
(
  cd "$top/deliverable"
  exec env HOME="$out/home" XDG_RUNTIME_DIR="$out/runtime" XDG_CONFIG_HOME="$out/home/.config" \
    XDG_DATA_HOME="$out/home/.local/share" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null \
    LIBGL_ALWAYS_SOFTWARE="${LIBGL_ALWAYS_SOFTWARE:-1}" \
    "$client" "--passphrase=$passphrase" --render-api d3d9 --window --width 1280 --height 720 --nosound \
    --gcstatistics --nomenu "--firstlevel=$level" ${COLLECTOR_ARGS:-} --run-script-at-start "$out/start.lua"
) >"$out/client.log" 2>&1 &
pid=$!

# The log's length when the level first ran: later statistics lines are the
# level's.
from=
for ((i = 0; i < (seconds + 360) * 10; ++i)); do
  if [ -z "$from" ] && [ -f "$out/level" ]; then from=$(wc -l <"$out/client.log"); fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
status=0
wait "$pid" || status=$?
pid=
if [ -z "$from" ] || [ ! -f "$out/done" ]; then
  echo "$0: the level never ran for $seconds s (exit $status; see $out/client.log)" >&2
  exit 1
fi
pattern='^\[(10 s|loading|exit)\] collector:'
grep -E "$pattern" "$out/client.log" >"$out/statistics" || true
# The lines after the level began cover it from its loading's end on.
lines=$(tail -n +"$((from + 1))" "$out/client.log" | grep -E "$pattern" || true)
[ -n "$lines" ] || { echo "$0: no collector statistics in $out/client.log" >&2; exit 1; }
longest() { sed -n "s/.* $1, longest \([0-9.]*\) ms.*/\1/p" | sort -g | tail -1; }
total() { sed -n "s/.*$1.*/\1/p" | paste -sd+ | bc; }
summarise() {
  echo "$(echo "$1" | total 'collector: \([0-9]*\) world stops') world stops, longest $(echo "$1" | longest 'world stops') ms;" \
    "longest frame step $(echo "$1" | longest 'frame steps') ms; $(echo "$1" | total '; \([0-9]*\) full collections') full collections"
}
echo "collector in the client, whole run (start-up and loading included): $(summarise "$(cat "$out/statistics")")"
cores=idle
[ "$busy" = 1 ] && cores="every core busy"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) ($cores)"
echo "collector in the client, $level, $(($(echo "$lines" | wc -l) * 10)) s from the level's start, $(cat "$out/done") MB/s of Lua garbage: $(summarise "$lines")"
# The engine's own frame times over the same stay in the level (ms).
frames=$(cat "$out/frames" 2>/dev/null || true)
echo "frames in the client, $level, $((seconds + 10)) s in the level: ${frames:-none}"
if [ -n "${BENCH_JSON:-}" ]; then
  stop=$(echo "$lines" | longest 'world stops')
  step=$(echo "$lines" | longest 'frame steps')
  worst=$(echo "$stop $step" | awk '{print ($1 > $2) ? $1 : $2}')
  row="CollectorInClient/$level/${seconds}s"
  case " ${COLLECTOR_ARGS:-} " in *" --incrementalgc "*) row+="/incremental" ;; esac
  [ "$busy" = 1 ] && row+="/busy"
  cat >"$BENCH_JSON" <<EOF
{"benchmarks": [{"name": "$row", "run_name": "$row",
  "aggregate_name": "median", "ratio": $worst, "max_ratio": 5, "worldStoppedMaxMs": $stop, "heldMaxMs": $step,
  "label": "longest stop or frame step ms from the level start, bound in ms; the level's elements and 300,000 Lua tables"}]}
EOF
fi
