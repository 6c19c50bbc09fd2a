#!/usr/bin/env bash
# Builds the client and runs it on the bundled sample data (deliverable/).
# Without a display it runs headless (SDL's dummy video driver).
#   ./run.sh [client options]
#   ./run.sh --offline [client options]: against the server stand-in on this
#     machine, from build/offline/data (a copy of brisk.cfg, links to the rest
#     of deliverable/) with the stand-in's offline.cfg over brisk.cfg.
# LUMEN_BUILD_DIR names another build tree; LUMEN_RUN_NO_BUILD=1 runs what it
# holds without building (the tests of the offline run use both).
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
build=${LUMEN_BUILD_DIR:-"$top/build"}
offline=0
if [ "${1:-}" = "--offline" ]; then
  offline=1
  shift
fi
if [ "${LUMEN_RUN_NO_BUILD:-0}" != 1 ]; then
  "$top/tools/install-deps.sh"
  "$top/tools/build.sh" "$build"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  export SDL_VIDEODRIVER=dummy
fi
# The launch pass phrase is a build setting; pass it as the launcher does.
passphrase=$(sed -n 's/^LUMEN_LAUNCH_PASSPHRASE:STRING=//p' "$build/CMakeCache.txt")
if [ "$offline" = 0 ]; then
  cd "$top/deliverable"
  exec "$build/bin/LumenfieldPark" "--passphrase=$passphrase" "$@"
fi

# The client may write its configuration back: it gets a copy; the rest of
# the data is linked, so nothing is written into deliverable/.
run="$build/offline"
data="$run/data"
rm -rf "$data"
mkdir -p "$data"
for entry in "$top/deliverable"/*; do
  name=$(basename "$entry")
  if [ "$name" = brisk.cfg ]; then
    cp "$entry" "$data/$name"
  else
    ln -s "$entry" "$data/$name"
  fi
done
ready="$run/ready"
rm -f "$ready"
"$build/bin/brisk-server" --data "$top/deliverable/server" --client-dir "$data" --ready-file "$ready" \
  2>"$run/brisk-server.log" &
server=$!
echo "$server" >"$run/brisk-server.pid"
stop_server() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
}
trap stop_server EXIT
for _ in $(seq 100); do
  [ -s "$ready" ] && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "run.sh: brisk-server did not start (see $run/brisk-server.log)" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$ready" ]; then
  echo "run.sh: brisk-server was not ready within 10 s (see $run/brisk-server.log)" >&2
  exit 1
fi
cd "$data"
status=0
"$build/bin/LumenfieldPark" "--passphrase=$passphrase" --overridecfg=offline.cfg "$@" || status=$?
exit "$status"
