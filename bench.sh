#!/usr/bin/env bash
# Builds and runs every benchmark (not part of CI). Extra arguments go to each benchmark.
# Benchmarks get a Release tree of their own: build/ keeps the build type it was
# first configured with.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
dir="$top/build-bench"
"$top/tools/install-deps.sh"
if [ -f "$dir/CMakeCache.txt" ]; then
  cmake "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
"$top/tools/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Release
for b in "$dir"/bench/*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
