#!/usr/bin/env bash
# Builds everything and runs every test with CTest and, in a clang build of
# its own beside them, each fuzz target briefly on its seed corpus and every
# test under the sanitizers. Prints each phase's wall and processor time at
# the end.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/tools/install-deps.sh"
# Both trees together take several gigabytes: say what the disk has, for a
# failure that runs out of it.
echo "test.sh: $(df -h --output=avail "$top" | tail -1 | tr -d ' ') free on the build disk"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# Every test program removes its own folders; one the time-out killed cannot,
# so all of them write under one run folder that goes with this script.
TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/lumen-run-XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT

# Each phase runs even when an earlier one failed, so that one red phase does
# not hide the others; the script fails at the end, naming the red ones. A
# phase's ctest finding no test is red too. Phases run side by side, so each
# leaves its row, its verdict, its ctest report and its failed tests in files
# of its own under $results.
results=$TMPDIR/phases
mkdir "$results"
started=$SECONDS
# A phase's processor time is that of every process it waited for, summed:
# unlike its wall time, it does not grow with what else runs on the machine.
phase() {
  local name=$1 start=$SECONDS rc=0
  shift
  local file=$results/${name// /-}
  echo "test.sh: phase \"$name\""
  (set +e; PHASE_REPORT=$file.xml "$@"; rc=$?; times >"$file.times"; exit $rc) || rc=$?
  local cpu
  cpu=$(awk 'NR == 2 { for (i = 1; i <= 2; ++i) { split($i, t, "m"); s += t[1] * 60 + t[2] } } END { printf "%d", s }' \
    "$file.times" 2>/dev/null)
  printf '%-16s %5d s  (from %4d s to %4d s, %5s s of CPU)  %s\n' "$name" $((SECONDS - start)) $((start - started)) \
    $((SECONDS - started)) "${cpu:-?}" "$([ $rc = 0 ] && echo passed || echo "FAILED (exit $rc)")" >"$file.row"
  [ $rc = 0 ] || echo "$name" >"$file.red"
  # Only the end of a long log may reach the reader: the failed tests' names
  # and the last lines of each one's output are repeated after the table.
  if [ $rc != 0 ] && [ -f "$file.xml" ]; then
    "$top/tools/ctest-report.py" failed "$file.xml" "$name" >"$file.failed" || true
  fi
  return 0
}
# tests_in <gcc|sanitized> BUILD_DIR [CTEST_ARG...]: the tests, then a check
# that every test they skipped is on tools/allowed-skips.txt for that tree: a
# skip hides a check as well as a failure would.
tests_in() {
  local tree=$1 dir=$2 rc=0
  shift 2
  # ctest starts the tests it knows to be long first; a cold tree knows none
  # and would start them in the order they were declared, the longest last.
  local costs=$dir/Testing/Temporary/CTestCostData.txt seed
  if [ ! -f "$costs" ]; then
    mkdir -p "$(dirname "$costs")"
    seed=$(mktemp "$costs.XXXXXX") && grep -v '^#' "$top/tools/test-costs.txt" >"$seed" && mv "$seed" "$costs"
  fi
  (cd "$dir" && ctest --output-on-failure --no-tests=error --output-junit "$PHASE_REPORT" "$@") || rc=$?
  if [ -f "$PHASE_REPORT" ]; then
    "$top/tools/ctest-report.py" skips "$PHASE_REPORT" "$tree" "$top/tools/allowed-skips.txt" || { [ $rc != 0 ] || rc=1; }
  fi
  return $rc
}
# lane TAG COMMAND...: runs the command in the background, each of its lines
# marked "[TAG]".
lanes=()
lane() {
  local tag=$1
  shift
  ("$@") > >(sed -u "s/^/[$tag] /") 2>&1 &
  lanes+=($!)
}
fuzzdir="$top/build-fuzz"
# Built beside the gcc tree's tests at a lower priority: it takes the cores
# they leave idle, and their waits stay as short as on an idle machine.
clang_tree() {
  if [ ! -f "$fuzzdir/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$top" -B "$fuzzdir" -G Ninja -DLUMEN_FUZZ=ON >/dev/null
  fi
  nice -n 10 cmake --build "$fuzzdir" -j"$(nproc)"
}

# The OpenGL checks draw in real windows with Mesa's software renderer, where
# a test without a context fails instead of skipping. Each runs on a virtual X
# server of its own (tools/gl-display.sh), a few side by side: Mesa draws
# with threads of its own, and the cores are shared out between the checks.
gl_jobs=$(($(nproc) / 4))
[ "$gl_jobs" -ge 1 ] || gl_jobs=1
[ "$gl_jobs" -le 4 ] || gl_jobs=4
# gl_checks BUILD_DIR [CTEST_ARG...]
gl_checks() {
  local dir=$1 stray
  # One registered without lumen_gl_test would have no display of its own.
  stray=$(cd "$dir" && ctest -N --show-only=json-v1 -L '^gl$' |
    jq -r --arg wrapper "$top/tools/gl-display.sh" '.tests[] | select(.command[0] != $wrapper) | .name')
  if [ -n "$stray" ]; then
    echo "test.sh: gl checks not run under tools/gl-display.sh (register them with lumen_gl_test): $(echo "$stray" | tr '\n' ' ')" >&2
    return 1
  fi
  (unset DISPLAY XAUTHORITY
   export SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 Brisk_REQUIRE_GL=1 Brisk_GL_DISPLAY=own
   export LP_NUM_THREADS="${LP_NUM_THREADS:-$(($(nproc) / gl_jobs))}"
   tests_in gcc "$dir" --timeout 300 -j"$gl_jobs" -L '^gl$' "${@:2}")
}

# The gcc tree without the benchmarks: ./bench.sh builds them in a Release
# tree of its own.
phase "gcc build" "$top/tools/build.sh" "$top/build" -DLUMEN_BENCH=OFF
# Its tests and its OpenGL checks mostly wait (for sockets, child programs,
# frames), so they run side by side, and beside them the clang tree: the
# libFuzzer targets, each run briefly on its seed corpus, then every test
# again under AddressSanitizer and UndefinedBehaviorSanitizer with leak
# detection, over the same libraries.
# Once the clang tree is built, its fuzz runs (which only compute) take the
# cores its sanitized tests (which mostly wait) leave idle, at a lower
# priority.
clang_lane() {
  phase "clang build" clang_tree
  (renice -n 10 -p "$BASHPID" >/dev/null
   phase "fuzz" tests_in sanitized "$fuzzdir" -j"$(nproc)" --timeout 300 -L fuzz) &
  local fuzz=$!
  # The OpenGL checks need a display of their own: without one they only
  # skip here, so they are left to the gcc tree's phase.
  phase "sanitized tests" tests_in sanitized "$fuzzdir" -j"$(nproc)" --timeout 300 -LE '^(fuzz|gl)$'
  # Not a bare wait: the lane's marking filter is a child of this shell too.
  wait "$fuzz" || true
}
lane clang clang_lane
lane gl phase "OpenGL checks" gl_checks "$top/build"
phase "gcc tests" tests_in gcc "$top/build" -j"$(nproc)" --timeout 300 -LE '^gl$'
for pid in "${lanes[@]}"; do
  wait "$pid" || true
done

echo "test.sh: phases ($((SECONDS - started)) s in all)"
red=()
for name in "gcc build" "gcc tests" "OpenGL checks" "clang build" "fuzz" "sanitized tests"; do
  file=$results/${name// /-}
  if [ -f "$file.row" ]; then
    echo "  $(cat "$file.row")"
  else
    echo "  $(printf '%-16s' "$name") did not end"
    red+=("$name")
  fi
  [ ! -f "$file.red" ] || red+=("$name")
done
if [ ${#red[@]} -gt 0 ]; then
  for name in "${red[@]}"; do
    cat "$results/${name// /-}.failed" 2>/dev/null || true
  done
  # A client or test that crashed left its dump under the run folder, which
  # goes with this script: its first source lines are all a log may keep.
  find "$TMPDIR" -name 'crash_*.dmp' -newer "$results" 2>/dev/null | sort | head -3 | while read -r dump; do
    echo "test.sh: crash dump $(basename "$dump"): $(head -1 "$dump"), $(sed -n 2p "$dump")"
    # Where it stopped, then this tree's frames.
    sed -n '/^Source lines:/,$p' "$dump" | sed -n '2,$p' | awk -v top="$top/" 'NR == 1 || index($0, top)' |
      head -12 | cut -c1-160
  done
  echo "test.sh: FAILED: $(IFS=,; echo "${red[*]}" | sed 's/,/, /g')"
  exit 1
fi
echo "test.sh: all phases passed"
