#!/usr/bin/env bash
# Builds the client and runs it on the bundled sample data (deliverable/).
# Without a display it runs headless (SDL's dummy video driver).
#   ./run.sh [client options]
# The client plays against the server stand-in on this machine: run.sh starts
# build/bin/brisk-server on the sample accounts of deliverable/server (its
# README names them and their passwords), runs the client from
# build/offline/data (a copy of brisk.cfg, links to the rest of deliverable/)
# with the stand-in's offline.cfg over brisk.cfg, and stops the stand-in when
# the client ends. "--offline" is still accepted and means the same. Run
# again while that client runs, run.sh joins its stand-in: the second client
# plays from a data folder of its own (build/offline/data-PID) against the same
# server, which then stays until both clients have ended.
# A real server replaces the stand-in by configuration alone: when the [Server]
# Name that the client will read is not this machine (not "localhost",
# "127.x.y.z" or "::1"), run.sh starts no stand-in and runs the client from
# deliverable/ as it is. That Name is the one of an overlay given as
# "--overridecfg=FILE" when the overlay has one, else the one of the
# configuration given as "--briskcfg=FILE", else deliverable/brisk.cfg's
# (relative files are read from deliverable/, as the client reads them).
# LUMEN_BUILD_DIR names another build tree; LUMEN_RUN_NO_BUILD=1 runs what it
# holds without building (the tests of the run use both); LUMEN_RUN_DIR names
# the folder of the stand-in's run (default build/offline); LUMEN_RUN_DRY=1 only
# prints which road it would take ("run.sh: stand-in" or "run.sh: server NAME").
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
build=${LUMEN_BUILD_DIR:-"$top/build"}

# The client's options, without "--offline"; the configuration files they name.
args=()
override=
config="$top/deliverable/brisk.cfg"
resolve() { case $1 in /*) echo "$1" ;; *) echo "$top/deliverable/$1" ;; esac; }
while [ $# -gt 0 ]; do
  case $1 in
  --offline) ;;
  --overridecfg=*) override=$(resolve "${1#--overridecfg=}"); args+=("$1") ;;
  --overridecfg) override=$(resolve "${2:-}"); args+=("$1" "${2:-}"); shift ;;
  --briskcfg=*) config=$(resolve "${1#--briskcfg=}"); args+=("$1") ;;
  --briskcfg) config=$(resolve "${2:-}"); args+=("$1" "${2:-}"); shift ;;
  *) args+=("$1") ;;
  esac
  shift
done

# [Server] Name of a configuration file, unquoted; empty when it has none.
server_name() {
  [ -f "$1" ] || return 0
  sed -n -e 's/\r$//' -e '/^[[:space:]]*\[/{s/^[[:space:]]*\[\([^]]*\)\].*/\1/;h;d}' \
    -e 'x;/^Server$/!{x;d};x' \
    -e 's/^[[:space:]]*Name[[:space:]]*=[[:space:]]*"\{0,1\}\([^"]*\)"\{0,1\}[[:space:]]*$/\1/p' "$1" | tail -n 1
}
name=
[ -n "$override" ] && name=$(server_name "$override")
[ -n "$name" ] || name=$(server_name "$config")
case $name in
"" | localhost | localhost.* | 127.* | ::1 | "[::1]") remote= ;;
*) remote=$name ;;
esac
if [ "${LUMEN_RUN_DRY:-0}" = 1 ]; then
  if [ -n "$remote" ]; then echo "run.sh: server $remote"; else echo "run.sh: stand-in"; fi
  exit 0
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
if [ -n "$remote" ]; then
  cd "$top/deliverable"
  exec "$build/bin/LumenfieldPark" "--passphrase=$passphrase" "${args[@]+"${args[@]}"}"
fi

# Against the stand-in, its offline.cfg is the overlay: a loopback overlay
# of the user's gives way to it.
client_args=()
skip=0
for arg in "${args[@]+"${args[@]}"}"; do
  if [ "$skip" = 1 ]; then skip=0; continue; fi
  case $arg in
  --overridecfg=*) ;;
  --overridecfg) skip=1 ;;
  *) client_args+=("$arg") ;;
  esac
done

# The client may write its configuration back: it gets a copy; the rest of
# the data is linked, so nothing is written into deliverable/.
make_data_folder() {
  rm -rf "$1"
  mkdir -p "$1"
  for entry in "$top/deliverable"/*; do
    entry_name=$(basename "$entry")
    if [ "$entry_name" = brisk.cfg ]; then
      cp "$entry" "$1/$entry_name"
    else
      ln -s "$entry" "$1/$entry_name"
    fi
  done
}
run=${LUMEN_RUN_DIR:-"$build/offline"}
ready="$run/ready"
clients="$run/clients"
mkdir -p "$clients"

# A stand-in already serving the client of another run.sh: this client joins
# it, from a data folder of its own, so that a second player meets the first.
owner=$(cat "$run/brisk-server.pid" 2>/dev/null || true)
if [ -n "$owner" ] && [ -s "$ready" ] && [ -f "$run/data/offline.cfg" ] &&
  tr '\0' ' ' <"/proc/$owner/cmdline" 2>/dev/null | grep -q brisk-server; then
  data="$run/data-$$"
  make_data_folder "$data"
  # What the stand-in wrote for its clients: the overlay, the login key, the
  # launcher's overlay.
  for written in offline.cfg key.pb launcher-offline.cfg; do
    if [ -f "$run/data/$written" ]; then cp "$run/data/$written" "$data/$written"; fi
  done
  : >"$clients/$$"
  leave() {
    rm -f "$clients/$$"
    rm -rf "$data"
  }
  trap leave EXIT
  echo "run.sh: joining the stand-in of the running client (brisk-server $owner, log $run/brisk-server.log)" >&2
  cd "$data"
  status=0
  "$build/bin/LumenfieldPark" "--passphrase=$passphrase" --overridecfg=offline.cfg \
    "${client_args[@]+"${client_args[@]}"}" || status=$?
  exit "$status"
fi

data="$run/data"
make_data_folder "$data"
rm -f "$ready" "$clients"/*
"$build/bin/brisk-server" --data "$top/deliverable/server" --client-dir "$data" --ready-file "$ready" \
  2>"$run/brisk-server.log" &
server=$!
echo "$server" >"$run/brisk-server.pid"
stop_server() {
  # The clients that joined keep the stand-in until they end.
  for joined in "$clients"/*; do
    [ -e "$joined" ] || continue
    pid=${joined##*/}
    if kill -0 "$pid" 2>/dev/null; then
      echo "run.sh: the stand-in serves the client of run.sh $pid until it ends" >&2
      while kill -0 "$pid" 2>/dev/null; do sleep 0.5; done
    fi
    rm -f "$joined"
  done
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -f "$ready" "$run/brisk-server.pid"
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
"$build/bin/LumenfieldPark" "--passphrase=$passphrase" --overridecfg=offline.cfg \
  "${client_args[@]+"${client_args[@]}"}" || status=$?
exit "$status"
