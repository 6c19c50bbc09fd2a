#!/usr/bin/env bash
# tools/gl-client-check.sh BUILD_DIR
# Runs the built client from deliverable/ in a real X window drawing through
# OpenGL, and checks what it shows: a screenshot taken at once (the splash
# frame), one taken some frames later, a capture of the window while it runs,
# the log and the exit code. Needs an X display (test.sh gives it Xvfb);
# without one it skips, unless Brisk_REQUIRE_GL=1 makes that a failure.
set -euo pipefail

if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
client="$build/bin/LumenfieldPark"
name=gl-client-check

fail() {
  echo "$name: FAIL: $*" >&2
  exit 1
}

skip() {
  [ "${Brisk_REQUIRE_GL:-}" = 1 ] && fail "$* (Brisk_REQUIRE_GL=1)"
  echo "$name: skipped: $*"
  exit 77
}

[ -n "${DISPLAY:-}" ] || skip "no X display (DISPLAY is not set)"
case "${SDL_VIDEODRIVER:-x11}" in
  dummy | offscreen) skip "SDL_VIDEODRIVER=$SDL_VIDEODRIVER has no OpenGL" ;;
esac
[ -x "$client" ] || fail "no client at $client"
for tool in xwd convert identify; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/install-deps.sh installs it)"
done

# The splash picture's colour (deliverable/Models/*/Splash.png), the clear
# colour of the splash frame, and the background colour set by the overlay.
splash=224,128,32
black=0,0,0
background=32,96,160
width=1920
height=1080
title=$(sed -n 's/^TitleBar *= *"\{0,1\}\([^"]*\)"\{0,1\} *$/\1/p' "$top/deliverable/brisk.cfg" | head -1)
[ -n "$title" ] || fail "no [General] TitleBar in deliverable/brisk.cfg"

work=$(mktemp -d "${TMPDIR:-/tmp}/$name.XXXXXX")
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/runtime" "$work/shots"
chmod 700 "$work/runtime"

cat >"$work/override.cfg" <<EOF
[General]
BackgroundColor = "${background//,/ }"
EOF

# The first shot at once; then, every 100 ms on the real-time clock, one
# tick a frame at most: the later shot on the fifth, then the exit once the
# window was captured (or after 60 s, so the client never outlives the check).
cat >"$work/check.lua" <<EOF
local shots = "$work/shots"
local captured = "$work/captured"
GameEngine:TakeScreenshot(shots, "splash.png")
local ticks = 0
local function Tick()
  ticks = ticks + 1
  if ticks == 5 then
    GameEngine:TakeScreenshot(shots, "later.png")
  end
  local marker = io.open(captured, "r")
  if marker then
    marker:close()
  end
  if (ticks > 5 and marker) or ticks > 600 then
    StartGame("Exit")
  else
    GameEngine.RealTime:AddLuaCallback(Tick, 100)
  end
end
GameEngine.RealTime:AddLuaCallback(Tick, 100)
EOF

passphrase=$(sed -n 's/^LUMEN_LAUNCH_PASSPHRASE:STRING=//p' "$build/CMakeCache.txt")
(
  cd "$top/deliverable"
  # A home of its own: the client's options, caches and logs stay in the work folder.
  exec env -u Brisk_D3D9_BACKEND HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
    XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE="${LIBGL_ALWAYS_SOFTWARE:-1}" \
    "$client" "--passphrase=$passphrase" --render-api d3d9 --window --width "$width" --height "$height" \
    --overridecfg "$work/override.cfg" --run-script-at-start "$work/check.lua"
) >"$work/client.log" 2>&1 &
pid=$!

for ((i = 0; i < 1200; ++i)); do
  [ -f "$work/shots/later.png" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
captureError=
if [ -f "$work/shots/later.png" ]; then
  xwd -silent -name "$title" -out "$work/window.xwd" 2>"$work/xwd.log" || captureError=$(cat "$work/xwd.log")
fi
touch "$work/captured"
status=0
wait "$pid" || status=$?
pid=

failures=0
problem() {
  echo "$name: $*" >&2
  failures=$((failures + 1))
}

# Every pixel of the column within ±2 of the colour in each channel; the
# first that is not is named. (awk reads to the end: convert must not meet a
# closed pipe.)
column_is() {
  local image=$1 x=$2 colour=$3 what=$4 found
  found=$(convert "$image" -crop "1x$height+$x+0" +repage -depth 8 txt:- | awk -v want="$colour" '
    BEGIN { split(want, w, ",") }
    /^#/ { next }
    {
      match($0, /\([0-9]+,[0-9]+,[0-9]+/)
      split(substr($0, RSTART + 1, RLENGTH - 1), c, ",")
      for (i = 1; i <= 3; ++i) if (bad == "" && (c[i] - w[i] > 2 || w[i] - c[i] > 2)) bad = $0
    }
    END { print bad }')
  [ -z "$found" ] || problem "$what: column $x is not ($colour): $found"
}

size_is() {
  local image=$1 what=$2 size
  size=$(identify -format '%wx%h' "$image" 2>/dev/null) || size=unreadable
  [ "$size" = "${width}x$height" ] || { problem "$what is $size, not ${width}x$height"; return 1; }
}

[ "$status" -eq 0 ] || problem "the client exited with $status, not 0"
if grep -q "Direct3D 9 draws through OpenGL" "$work/client.log"; then
  grep "Direct3D 9 draws through OpenGL" "$work/client.log" | grep -q llvmpipe ||
    problem "the log does not name llvmpipe as GL_RENDERER"
else
  problem "the log does not name the OpenGL back end"
fi

# The splash is 4:3 on a 16:9 screen: 1440 wide from column 240 to 1679.
if [ ! -f "$work/shots/splash.png" ]; then
  problem "no splash screenshot"
elif size_is "$work/shots/splash.png" "the splash shot"; then
  column_is "$work/shots/splash.png" 239 "$black" "the splash shot"
  column_is "$work/shots/splash.png" 240 "$splash" "the splash shot"
  column_is "$work/shots/splash.png" 1679 "$splash" "the splash shot"
  column_is "$work/shots/splash.png" 1680 "$black" "the splash shot"
fi

if [ ! -f "$work/shots/later.png" ]; then
  problem "no later screenshot"
elif size_is "$work/shots/later.png" "the later shot"; then
  for x in 0 239 240 960 1679 1680 1919; do
    column_is "$work/shots/later.png" "$x" "$background" "the later shot"
  done
fi

if [ ! -f "$work/window.xwd" ]; then
  problem "no capture of the window named \"$title\"${captureError:+: $captureError}"
else
  convert "xwd:$work/window.xwd" "$work/window.png"
  if size_is "$work/window.png" "the window capture"; then
    for x in 0 239 240 960 1679 1680 1919; do
      column_is "$work/window.png" "$x" "$background" "the window capture"
    done
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "$name: $failures problem(s); the client's log, shots and capture are in $work" >&2
  exit 1
fi
rm -rf "$work"
echo "$name: passed: splash, later shot, window capture, OpenGL on llvmpipe, exit 0"
