#!/usr/bin/env bash
# Builds the benchmark programs (and only what they link) in a Release tree of
# their own, runs each with repetitions and prints one summary at the end:
# benchmark, baseline, median ratio, bound, met or not.
#   ./bench.sh [filter regex on program names] [extra benchmark arguments...]
# BENCH_REPETITIONS (default 5) sets the repetitions; BENCH_CPUS (e.g. "2,3")
# pins every program to those cores with taskset.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
dir="$top/build-bench"
filter=${1:-.}
shift || true
repetitions=${BENCH_REPETITIONS:-5}
"$top/tools/install-deps.sh"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMEN_TESTS=OFF >/dev/null
fi
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6
cmake --build "$dir" -j"$jobs" --target benchmarks

pin=()
[ -n "${BENCH_CPUS:-}" ] && pin=(taskset -c "$BENCH_CPUS")
results="$dir/bench-results"
rm -rf "$results"
mkdir -p "$results"
for b in "$dir"/bench/*; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  [[ "$name" =~ $filter ]] || continue
  echo "== $name"
  # A program that fails still leaves the others their rows.
  "${pin[@]}" "$b" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=false \
    --benchmark_out="$results/$name.json" --benchmark_out_format=json "$@" || echo "!! $name failed"
done

# Each comparison reports the counters "ratio" and "min_ratio" (ours must
# reach it) or "max_ratio" (ours must stay under it); its label names the
# baseline. The medians over the repetitions are judged.
echo
echo "== summary: median of $repetitions repetitions, load average $(cut -d' ' -f1-3 /proc/loadavg)"
{
  printf 'benchmark\tbaseline\tmedian ratio\tbound\tmet\n'
  for f in "$results"/*.json; do
    [ -s "$f" ] || continue
    prog=$(basename "$f" .json)
    prog=${prog#bench_}
    jq -r --arg prog "$prog" '
      .benchmarks[]
      | select(.aggregate_name == "median" and .ratio != null and (.min_ratio != null or .max_ratio != null))
      | [ ($prog + "/" + .run_name),
          (if (.label // "") == "" then "-" else .label end),
          (.ratio * 1000 | round / 1000 | tostring),
          (if .min_ratio != null then ">= " + (.min_ratio | tostring) else "<= " + (.max_ratio | tostring) end),
          (if .min_ratio != null then (if .ratio >= .min_ratio then "yes" else "NO" end)
           else (if .ratio <= .max_ratio then "yes" else "NO" end) end) ]
      | @tsv' "$f"
  done
} | column -t -s $'\t'
