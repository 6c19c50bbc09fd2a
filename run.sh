#!/usr/bin/env bash
# Builds the client and runs it on the bundled sample data (deliverable/).
# Without a display it runs headless (SDL's dummy video driver).
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/tools/install-deps.sh"
"$top/tools/build.sh" "$top/build"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  export SDL_VIDEODRIVER=dummy
fi
# The launch pass phrase is a build setting; pass it as the launcher does.
passphrase=$(sed -n 's/^LUMEN_LAUNCH_PASSPHRASE:STRING=//p' "$top/build/CMakeCache.txt")
cd "$top/deliverable"
exec "$top/build/bin/LumenfieldPark" "--passphrase=$passphrase" "$@"
