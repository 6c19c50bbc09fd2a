#!/usr/bin/env bash
# Builds everything and runs every test with CTest, then, in a clang build of
# its own, each fuzz target briefly on its seed corpus and every test under
# the sanitizers. Prints each phase's wall time at the end.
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
# phase's ctest finding no test is red too.
red=()
table=()
failures=()
phase() {
  local name=$1 dir=$2 start=$SECONDS rc=0
  shift 2
  echo "test.sh: phase \"$name\""
  rm -f "$dir/Testing/Temporary/LastTestsFailed.log"
  "$@" || rc=$?
  table+=("$(printf '%-16s %5d s  %s' "$name" $((SECONDS - start)) "$([ $rc = 0 ] && echo passed || echo "FAILED (exit $rc)")")")
  [ $rc = 0 ] || red+=("$name")
  [ $rc = 0 ] || failures+=("$(failed_tests "$name" "$dir")")
}
# Only the end of a long log may reach the reader: the failed tests' names and
# the last lines of each one's output are repeated after the phase table.
failed_tests() {
  local name=$1 dir=$2 log=$2/Testing/Temporary/LastTest.log
  local list=$dir/Testing/Temporary/LastTestsFailed.log
  [ -s "$list" ] || return 0
  echo "test.sh: failed in \"$name\":"
  cut -d: -f2- "$list" | head -20 | while read -r test; do
    echo "  $test"
    [ -f "$log" ] && awk -v t="$test" '
      $0 ~ ("^[0-9]+/[0-9]+ Testing: ") { on = ($3 == t) }
      on && /^Output:/ { keep = 1; n = 0; next }
      on && /^<end of output>/ { keep = 0 }
      on && keep && !/^-+$/ { line[n++ % 12] = $0 }
      END { for (i = (n > 12 ? n - 12 : 0); i < n; i++) print "    | " line[i % 12] }' "$log"
  done
}
tests_in() {
  local dir=$1
  shift
  (cd "$dir" && ctest --output-on-failure --no-tests=error "$@")
}
fuzzdir="$top/build-fuzz"
clang_tree() {
  if [ ! -f "$fuzzdir/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$top" -B "$fuzzdir" -G Ninja -DLUMEN_FUZZ=ON >/dev/null
  fi
  cmake --build "$fuzzdir" -j"$(nproc)"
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
  (cd "$dir" && env -u DISPLAY -u XAUTHORITY SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 Brisk_REQUIRE_GL=1 \
    Brisk_GL_DISPLAY=own LP_NUM_THREADS="${LP_NUM_THREADS:-$(($(nproc) / gl_jobs))}" \
    ctest --output-on-failure --no-tests=error --timeout 300 -j"$gl_jobs" -L '^gl$' "${@:2}")
}

phase "gcc build" "$top/build" "$top/tools/build.sh" "$top/build"
phase "gcc tests" "$top/build" tests_in "$top/build" -j"$(nproc)" --timeout 300 -LE '^gl$'
phase "OpenGL checks" "$top/build" gl_checks "$top/build"
# The clang tree: the libFuzzer targets, each run briefly on its seed corpus,
# then every test again under AddressSanitizer and UndefinedBehaviorSanitizer
# with leak detection, over the same libraries.
phase "clang build" "$fuzzdir" clang_tree
phase "fuzz" "$fuzzdir" tests_in "$fuzzdir" -j"$(nproc)" --timeout 120 -L fuzz
phase "sanitized tests" "$fuzzdir" tests_in "$fuzzdir" -j"$(nproc)" --timeout 300 -LE fuzz

echo "test.sh: phases"
printf '  %s\n' "${table[@]}"
if [ ${#red[@]} -gt 0 ]; then
  printf '%s\n' "${failures[@]}" | grep -v '^$' || true
  echo "test.sh: FAILED: $(IFS=,; echo "${red[*]}" | sed 's/,/, /g')"
  exit 1
fi
echo "test.sh: all phases passed"
