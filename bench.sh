#!/usr/bin/env bash
# Builds and runs every benchmark (not part of CI). Extra arguments go to each benchmark.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/tools/install-deps.sh"
"$top/tools/build.sh" "$top/build" -DCMAKE_BUILD_TYPE=Release
for b in "$top"/build/bench/*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
