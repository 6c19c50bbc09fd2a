#!/usr/bin/env bash
# Builds everything and runs every test with CTest, then, in a clang build of
# its own, each fuzz target briefly on its seed corpus and every test under
# the sanitizers.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/tools/install-deps.sh"
# Both trees together take several gigabytes: say what the disk has, for a
# failure that runs out of it.
echo "test.sh: $(df -h --output=avail "$top" | tail -1 | tr -d ' ') free on the build disk"
"$top/tools/build.sh" "$top/build"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# Every test program removes its own folders; one the time-out killed cannot,
# so all of them write under one run folder that goes with this script.
TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/lumen-run-XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
(cd "$top/build" && ctest --output-on-failure -j"$(nproc)" --timeout 300 -LE '^gl$')
# The OpenGL checks draw in real windows: a virtual X server with Mesa's
# software renderer, where a test without a context fails instead of skipping.
(cd "$top/build" && SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 Brisk_REQUIRE_GL=1 \
  xvfb-run -a -s '-screen 0 1280x720x24' ctest --output-on-failure --timeout 300 -L '^gl$')

# The clang tree: the libFuzzer targets, each run briefly on its seed corpus,
# then every test again under AddressSanitizer and UndefinedBehaviorSanitizer
# with leak detection, over the same libraries.
fuzzdir="$top/build-fuzz"
if [ ! -f "$fuzzdir/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$top" -B "$fuzzdir" -G Ninja -DLUMEN_FUZZ=ON >/dev/null
fi
cmake --build "$fuzzdir" -j"$(nproc)"
(cd "$fuzzdir" && ctest --output-on-failure -j"$(nproc)" --timeout 120 -L fuzz)
(cd "$fuzzdir" && ctest --output-on-failure -j"$(nproc)" --timeout 300 -LE fuzz)
