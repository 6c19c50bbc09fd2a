#!/usr/bin/env bash
# Builds everything and runs every test with CTest, then each fuzz target
# briefly on its seed corpus (a clang build of its own).
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/tools/install-deps.sh"
"$top/tools/build.sh" "$top/build"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
(cd "$top/build" && ctest --output-on-failure -j"$(nproc)" --timeout 300)

fuzzdir="$top/build-fuzz"
if [ ! -f "$fuzzdir/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$top" -B "$fuzzdir" -G Ninja -DLUMEN_FUZZ=ON >/dev/null
fi
cmake --build "$fuzzdir" --target fuzzers -j"$(nproc)"
(cd "$fuzzdir" && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j"$(nproc)" --timeout 120)
