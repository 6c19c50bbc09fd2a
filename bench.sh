#!/usr/bin/env bash
# Builds the benchmark programs (and only what they link) in a Release tree of
# their own, runs each with repetitions and prints one summary at the end:
# benchmark, baseline, median ratio, bound, met or not.
#   ./bench.sh [filter regex on program names] [extra benchmark arguments...]
#   ./bench.sh --summary   prints the summary of the last run again
# BENCH_REPETITIONS (default 5) sets the repetitions; BENCH_CPUS (e.g. "2,3")
# pins every program to those cores with taskset. The collector keeps the
# client's own settings (its marker count; GC_MARKERS set by the caller
# overrides it), and "busy" benchmarks load every core of the machine.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
dir="$top/build-bench"
results="$top/build-bench/bench-results"
# Each comparison reports the counters "ratio" and "min_ratio" (ours must
# reach it) or "max_ratio" (ours must stay under it); its label names the
# baseline. The medians over the repetitions are judged.
summary() {
  echo
  echo "== summary: median of the repetitions; spread is the ratio's coefficient of variation; each"
  echo "   repetition's ratio is of the best of its samples of each side (\"best of\": samples a repetition,"
  echo "   both sides taken in turn), so a side-by-side bound is judged on minima, the spread telling how"
  echo "   steady they were"
  {
    printf 'benchmark\tbaseline\tmedian ratio\tspread\tbest of\tbound\tmet\n'
    for f in "$results"/*.json; do
      [ -s "$f" ] || continue
      prog=$(basename "$f" .json)
      prog=${prog#bench_}
      jq -r --arg prog "$prog" '
        .benchmarks as $all
        | $all[]
        | select(.aggregate_name == "median" and .ratio != null and (.min_ratio != null or .max_ratio != null))
        | . as $m
        | ([$all[] | select(.aggregate_name == "cv" and .run_name == $m.run_name) | .ratio][0]) as $cv
        | ([$all[] | select(.run_type == "iteration" and .run_name == $m.run_name) | .iterations][0]) as $samples
        | [ ($prog + "/" + .run_name),
            (if (.label // "") == "" then "-" else .label end),
            (.ratio * 1000 | round / 1000 | tostring),
            (if $cv == null then "-" else (($cv * 1000 | round) / 10 | tostring) + " %" end),
            (if $samples == null then "-" else ($samples | tostring) end),
            (if .min_ratio != null then ">= " + (.min_ratio | tostring) else "<= " + (.max_ratio | tostring) end),
            (if .min_ratio != null then (if .ratio >= .min_ratio then "yes" else "NO" end)
             else (if .ratio <= .max_ratio then "yes" else "NO" end) end) ]
        | @tsv' "$f" || echo "!! $prog: its results do not read (a run cut short?)" >&2
    done
  } | column -t -s $'\t'
  cat "$results/context" 2>/dev/null || true
}

if [ "${1:-}" = "--summary" ]; then
  summary
  exit 0
fi

filter=${1:-.}
shift || true
repetitions=${BENCH_REPETITIONS:-5}
"$top/tools/install-deps.sh"
# An existing tree is set to Release without tests too: it keeps the build
# type it was first configured with otherwise.
if [ -f "$dir/CMakeCache.txt" ]; then
  cmake "$dir" -DCMAKE_BUILD_TYPE=Release -DLUMEN_TESTS=OFF >/dev/null
else
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMEN_TESTS=OFF >/dev/null
fi
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6
cmake --build "$dir" -j"$jobs" --target benchmarks

pin=()
if [ -n "${BENCH_CPUS:-}" ]; then
  pin=(taskset -c "$BENCH_CPUS")
fi
rm -rf "$results"
mkdir -p "$results"
echo "runs: $repetitions repetitions, cores ${BENCH_CPUS:-any}, load average before $(cut -d' ' -f1-3 /proc/loadavg)" > "$results/context"
for b in "$dir"/bench/*; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  [[ "$name" =~ $filter ]] || continue
  echo "== $name"
  # A program that fails still leaves the others their rows.
  "${pin[@]}" "$b" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=false \
    --benchmark_out="$results/$name.json" --benchmark_out_format=json "$@" || echo "!! $name failed"
done
# The collector in the running client, from its own statistics: the client
# of this Release tree for 60 s from the start of each of the sample city,
# the 1000-box and the 5000-box levels (tools/collector-in-client.sh), each
# once on an otherwise idle machine and once with every core busy.
if [[ "client_collector" =~ $filter ]]; then
  if cmake --build "$dir" -j"$jobs" --target LumenfieldPark; then
    for level in City Boxes Boxes5000; do
      echo "== client_collector, $level"
      COLLECTOR_LEVEL=$level BENCH_JSON="$results/bench_client_collector_$level.json" \
        "$top/tools/collector-in-client.sh" "$dir" 60 || echo "!! client_collector ($level) failed"
      echo "== client_collector, $level, every core busy"
      COLLECTOR_LEVEL=$level COLLECTOR_BUSY=1 BENCH_JSON="$results/bench_client_collector_${level}_busy.json" \
        "$top/tools/collector-in-client.sh" "$dir" 60 || echo "!! client_collector ($level, busy) failed"
    done
  else
    echo "!! client_collector: the client does not build"
  fi
fi
# Time to the first non-black frame of this tree's client on a warm start,
# under Xvfb with Mesa (tools/first-frame.sh).
if [[ "client_first_frame" =~ $filter ]]; then
  echo "== client_first_frame"
  if cmake --build "$dir" -j"$jobs" --target LumenfieldPark; then
    BENCH_JSON="$results/bench_client_first_frame.json" SDL_VIDEODRIVER=x11 \
      xvfb-run -a -s '-screen 0 1280x720x24' "$top/tools/first-frame.sh" "$dir" "$((repetitions + 2))" ||
      echo "!! client_first_frame failed"
  else
    echo "!! client_first_frame: the client does not build"
  fi
fi
echo "load average after $(cut -d' ' -f1-3 /proc/loadavg)" >> "$results/context"
summary

