#!/usr/bin/env bash
# tools/gl-client-check.sh BUILD_DIR CHECK
# Runs the built client from deliverable/ in a real X window drawing through
# OpenGL and checks what it shows. CHECK is one of:
#   screen  the log names GL_RENDERER and a 1280x720 mode; the window is
#           1280x720; a capture while the start-up runs shows the splash,
#           and so do captures after the window was mapped again and after
#           another window covered part of it while a start-up step
#           blocks; a
#           capture after loading shows the login screen: text pixels in the
#           title's rectangle, the button's colour, the line edit's colour;
#           a click on "Quit" ends the client with exit code 0
#   input   (xdotool) a click on "Log in" with no account fires its Lua slot
#           (log line, the status line's new text read back and drawn); a
#           click on the line edit and typing "park" shows the text and a
#           caret (read back and drawn); F9 of Commands/GameCommands.xml fires
#           its command (its Lua chunk logs); Print Screen saves a JPG
#           (brisk.cfg's ScreenShotExtension) showing the line edit's
#           colour; Escape with the line edit in text mode ends the
#           client, exit 0
#   login   started as ./run.sh starts it (the stand-in, no size option): the
#           splash centred at the window's size; a wrong password said so
#           on the login screen, the password field then emptied and
#           focused; the login screen, with no
#           city widget (the script's reading, and the background where the
#           HUD, the chat and the drag templates would stand); the pointer
#           over "Log in" and "Quit" and a press on "Log in" change their
#           colour and keep their caption (the text area's pixels against
#           the normal state's); the sample account typed, a quick click
#           (no delay) focusing the password field, its password typed (the
#           password shown masked) and "Log in" pressed bring the avatar
#           selection, Return on its first avatar (which has the keyboard
#           once the selection shows) the city (the log's line
#           and a capture without the menu), whose chat input shows the
#           letters typed into it, whose quest reads its reward in words and
#           whose bag shows the cap's picture, and where Escape asks "Leave
#           the park?" and Return on its "Leave" ends the client with 0
#   level   --nomenu --firstlevel=Sample: the level runs with its floor and
#           its element, the level's own camera is the current one, and a
#           capture shows the element's colour at its origin projected
#           through that camera and the floor's colour below it
#   debug   --nomenu --firstlevel=Sample: GameEngine:SetDebugDrawFlag(0, true)
#           switches the world axes on: points of the green Y axis (above the
#           box, where the level shows the clear colour) turn green in a
#           capture, and were not green before the switch
#   frametime  --nomenu --firstlevel=${Brisk_FRAMETIME_LEVEL:-City}: the
#           shown frames' interval (those copied to the window, not the
#           probes nor the repeated pictures left out) and the loop thread's
#           CPU a shown frame,
#           mean and worst over ${Brisk_FRAMETIME_SECONDS:-60} s, reported
#           (GameEngine:GetFrameTimes); Brisk_FRAMETIME_ARGS adds client
#           options (--idle-maxfps=0 draws every due frame)
#   city    (xdotool) --nomenu --firstlevel=City: the avatar's shirt at its
#           point projected through the city's following camera; the Up key
#           held walks it forward: its world position and the camera's
#           move alike, the shirt is drawn at its new projected point, and
#           the fountain ahead is drawn at its new projected point, lower;
#           after a turn with the mouse, 3 s of walking with Up held keep
#           the avatar's shirt at the window's centre in a capture every
#           half second; placed 500 units before the fountain, 3 s of
#           walking at it (captured likewise) end stopped at its face; the
#           minimap, once shown, has the fountain's red at its place in the
#           city's picture and the player's marker at the pixel computed
#           from the avatar's position, moved there after the walk; its
#           zoom buttons stop at 4 and 1; placed at the city's bottom
#           edge (z -1440), its 10x10 marker is still drawn there; at
#           the east edge (x -1440) zoomed in to 2 and out to 1, the marker
#           is at the zoomed map's middle, then back at its own pixel; the
#           map's dark frame is on its four sides at zoom 1 and at zoom 2
#   city-stop (xdotool) as ./run.sh starts it, with no real-time timer in
#           its start script (it logs in and picks the first avatar from the
#           screens' own hooks and reads the city from the avatar's per-frame
#           step): Up held walks the avatar into the fountain ahead until it
#           stands still at its face; released, it stays there: its
#           position, read again 2 s later, is the same, and captures 1 s
#           and 2 s after the release show the fountain's red at its point
#           projected from the stopped state and the avatar's shirt at the
#           window's centre
#   city-dress (xdotool) --nomenu --firstlevel=City: the pointer over the
#           bag's button changes its colour; a click on it shows the
#           inventory; the green shirt dragged to the torso slot and the red
#           cap to the head slot dress the avatar's doll: its shirt's
#           projected point turns from blue to green, the point above its
#           head from the background to the cap's red; the bag stands on its
#           panel, left of the avatar; "Sprint" dragged from the talents'
#           tree to the first active slot fills it, still filled once the
#           screen is shown again; the shirt dragged from its slot back onto
#           the bag's items empties the slot and the shirt is blue again
#   city-pair (xdotool) two clients as ./run.sh starts them (the second
#           joins the first one's stand-in), each in a window of the
#           screen's size: each types its account and password into the
#           login screen and clicks "Log in" and its first avatar, and stands
#           at its own spawn point of the stand-in's zones.json; the first
#           one's window shows a name label over her head; she dresses in the
#           green shirt and walks ahead with Up held before the second comes,
#           whose window shows her there in her green shirt (told by the zone
#           at arrival) with her label; turned round with the mouse, the
#           first one's window shows the city's sky at its top, the second
#           one's avatar (its shirt's colour at its projected point) where
#           the zone put it and both labels, and keeps it drawn in a capture
#           every half second while the second one walks away with Up held;
#           the second one dressed in the green shirt shows green there;
#           "Map" clicked, the first one's minimap draws the second one's
#           marker, moved by the wheel zooming the map in
#   quickclick (xdotool) as ./run.sh starts it, ${Brisk_QUICKCLICK_STARTS:-3}
#           fresh starts: the account and a wrong password filled in by the
#           script, "Log in" clicked ${Brisk_QUICKCLICK_CLICKS:-6} times a start
#           with xdotool's click (press and release with no delay, often
#           within one frame; the later ones soon after the refusal, so
#           some are double clicks), each time with the password field
#           focused: every click starts a login (the log's "Logging in as")
#   memory  the idle client's resident size after 60 s is within 2 MB of its
#           size after 10 s; the CPU it used in between is reported
#   nolevel on SDL's dummy driver: --nomenu --firstlevel=Nope (no such
#           level) brings the login screen back with its message, not an
#           empty game
#   unreachable on SDL's dummy driver: a login against a server that cannot
#           be reached (a closed port on 127.0.0.1, a name that does not
#           resolve) says "The server cannot be reached" with the address
#           on the login screen
#   idle    on SDL's dummy driver (no display, no Mesa drawing in the
#           process): the CPU time the idle client takes over 5 s of its
#           menu stays under 10 % of a core (Brisk_IDLE_SECONDS: the span,
#           5 s; Brisk_IDLE_DRIVER=x11: under X and OpenGL instead)
# Every rectangle and position is read from the running client by its start
# script; every step waits on the script's marker files and its captures on
# the screen showing what they check, never on a guessed delay or a count of
# frames. Needs an X display (test.sh gives it Xvfb at 1280x720),
# except idle; without one it skips, unless Brisk_REQUIRE_GL=1 makes that a
# failure. A failing check names the step and what it saw and keeps its
# captures.
set -euo pipefail

if [ $# -ne 2 ] || [ ! -d "$1" ]; then
  echo "usage: $0 BUILD_DIR screen|input|login|level|nolevel|unreachable|debug|frametime|city|city-stop|city-dress|city-pair|quickclick|memory|idle" >&2
  exit 2
fi
top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=pixel-count.sh
source "$top/tools/pixel-count.sh"
build=$(cd "$1" && pwd)
check=$2
case "$check" in screen | input | login | level | nolevel | unreachable | debug | frametime | city | city-stop | city-dress | city-pair | quickclick | memory | idle) ;; *)
  echo "$0: unknown check '$check'" >&2
  exit 2
  ;;
esac
client="$build/bin/LumenfieldPark"
name="gl-client-$check"

fail() {
  echo "$name: FAIL: $*" >&2
  exit 1
}

skip() {
  [ "${Brisk_REQUIRE_GL:-}" = 1 ] && fail "$* (Brisk_REQUIRE_GL=1)"
  echo "$name: skipped: $*"
  exit 77
}

if [ "$check" = nolevel ] || [ "$check" = unreachable ] || { [ "$check" = idle ] && [ "${Brisk_IDLE_DRIVER:-dummy}" = dummy ]; }; then
  # The client's own cost, the same on every machine: no window system, the
  # memory back end.
  export SDL_VIDEODRIVER=dummy
  tools=()
else
  [ -n "${DISPLAY:-}" ] || skip "no X display (DISPLAY is not set)"
  case "${SDL_VIDEODRIVER:-x11}" in
    dummy | offscreen) skip "SDL_VIDEODRIVER=$SDL_VIDEODRIVER has no OpenGL" ;;
  esac
  tools=(xwd convert identify)
fi
[ -x "$client" ] || fail "no client at $client"
case "$check" in screen | input | login | city | city-stop | city-dress | city-pair | quickclick) tools+=(xdotool) ;; esac
[ "$check" = screen ] && tools+=(xlogo)
for tool in "${tools[@]+"${tools[@]}"}"; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/install-deps.sh installs it)"
done

width=1280
height=720
# The splash picture's colour (deliverable/Models/*/Splash.png) and the
# colours Interface/Menus.ui gives the login button (plain and under the
# pointer), the line edits and their text (the caret's colour).
splash=224,128,32
button=224,128,32
hovered=248,192,96
pressed=144,64,16
lineedit=240,240,240
caret=0,0,0
title=$(sed -n 's/^TitleBar *= *"\{0,1\}\([^"]*\)"\{0,1\} *$/\1/p' "$top/deliverable/brisk.cfg" | head -1)
[ -n "$title" ] || fail "no [General] TitleBar in deliverable/brisk.cfg"

# The captures stay next to the test's output for reading.
out="$build/Testing/$name"
rm -rf "$out"
mkdir -p "$out/home" "$out/runtime" "$out/shots"
chmod 700 "$out/runtime"
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

# The start script: markers in $out, one tick every 100 ms of the real-time
# clock; "quit" from the check (or the wall-clock ceiling) ends the client.
cat >"$out/common.lua" <<EOF
Check = { dir = "$out" }
-- Whole or not at all: the check reads the files while they are rewritten.
function Check.Write(file, text)
  local path = Check.dir .. "/" .. file
  local f = io.open(path .. ".part", "w")
  f:write(text)
  f:close()
  os.rename(path .. ".part", path)
end
function Check.Has(file)
  local f = io.open(Check.dir .. "/" .. file, "r")
  if f then f:close() return true end
  return false
end
function Check.Rect(widget)
  return string.format("%d %d %d %d", widget:GlobalPositionX(), widget:GlobalPositionY(), widget:GetWidth(),
                       widget:GetHeight())
end
Check.ticks = 0
Check.began = os.time()
-- Seconds: generous for a loaded machine; the steps wait for their events.
Check.ceiling = 240
function Check.Run(step)
  local function Tick()
    Check.ticks = Check.ticks + 1
    local ok, problem = pcall(step, Check.ticks)
    if not ok then Check.Write("script-error", tostring(problem)) end
    if Check.Has("quit") or os.time() - Check.began > Check.ceiling then
      StartGame("Exit")
    else
      GameEngine.RealTime:AddLuaCallback(Tick, 100)
    end
  end
  GameEngine.RealTime:AddLuaCallback(Tick, 100)
end
-- Where a world point falls on the screen through a cameraman (its rows
-- right, up, at, pos and its vertical field of view, as the perspective
-- projection uses them; the right row points to the screen's left).
function Check.Project(camera, p, w, h)
  local m = camera:GetMatrix()
  local d = { p[1] - m.pos[1], p[2] - m.pos[2], p[3] - m.pos[3] }
  local function Dot(r) return d[1] * r[1] + d[2] * r[2] + d[3] * r[3] end
  local x, y, z = Dot(m.right), Dot(m.up), Dot(m.at)
  local t = math.tan(math.rad(camera:GetFOV()) / 2)
  local nx, ny = -x / (z * t * w / h), y / (z * t)
  return math.floor((nx + 1) / 2 * w + 0.5), math.floor((1 - ny) / 2 * h + 0.5)
end
-- The login screen's widgets, once it is laid out. Their rectangles are
-- written again every tick (the layout settles over the first frames); the
-- check's captures wait for the screen to show the latest ones.
function Check.Menu()
  local root = GUI.MainMenu
  if not root then return nil end
  local label, button, edit = root:Find("loginTitle"), root:Find("loginButton"), root:Find("loginAccount")
  if not (label and button and edit) or label:GetWidth() == 0 then return nil end
  return label, button, edit
end
function Check.LoginRects()
  local root = GUI.MainMenu
  local lines = {}
  for _, name in ipairs({ "loginTitle", "loginAccount", "loginPassword", "loginButton", "quitButton", "loginStatus" }) do
    lines[#lines + 1] = name .. " " .. Check.Rect(root:Find(name))
  end
  return table.concat(lines, "\n") .. "\n"
end
EOF

start_client() {
  local script=$1
  shift
  local passphrase
  passphrase=$(sed -n 's/^LUMEN_LAUNCH_PASSPHRASE:STRING=//p' "$build/CMakeCache.txt")
  (
    cd "$top/deliverable"
    # A home of its own: the client's options, caches and logs stay in the output folder.
    exec env -u Brisk_D3D9_BACKEND HOME="$out/home" XDG_RUNTIME_DIR="$out/runtime" \
      XDG_CONFIG_HOME="$out/home/.config" XDG_DATA_HOME="$out/home/.local/share" \
      SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE="${LIBGL_ALWAYS_SOFTWARE:-1}" \
      "$client" "--passphrase=$passphrase" --render-api d3d9 --window --width "$width" --height "$height" \
      --run-script-at-start "$script" "$@"
  ) >"$out/client.log" 2>&1 &
  pid=$!
}

failures=0
problem() {
  echo "$name: $*" >&2
  failures=$((failures + 1))
}

# Waits (at most $2 s, 120 by default) for a marker file of the script.
wait_for() {
  local file=$1 limit=$((${2:-120} * 10)) i
  for ((i = 0; i < limit; ++i)); do
    [ -f "$out/$file" ] && return 0
    kill -0 "$pid" 2>/dev/null || break
    [ -f "$out/script-error" ] && break
    sleep 0.1
  done
  [ -f "$out/$file" ]
}

stop_client() {
  touch "$out/quit"
  local status=0
  wait "$pid" || status=$?
  pid=
  [ -f "$out/script-error" ] && problem "the start script failed: $(cat "$out/script-error")"
  [ "$status" -eq 0 ] || problem "the client exited with $status, not 0"
}

# The window as X shows it, as PNG.
capture() {
  local shot=$1
  if ! xwd -silent -name "$title" -out "$out/shots/$shot.xwd" 2>"$out/xwd.log"; then
    problem "no capture of the window named \"$title\": $(cat "$out/xwd.log")"
    return 1
  fi
  convert "xwd:$out/shots/$shot.xwd" "$out/shots/$shot.png"
  rm -f "$out/shots/$shot.xwd"
  local size
  size=$(identify -format '%wx%h' "$out/shots/$shot.png")
  echo "capture $shot: $size" >>"$out/readings.txt"
  [ "$size" = "${width}x$height" ] || { problem "the $shot capture is $size, not ${width}x$height"; return 1; }
}

# "R,G,B" of one pixel.
pixel() {
  convert "$out/shots/$1.png" -crop "1x1+$2+$3" +repage -depth 8 txt:- |
    sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p' | head -1
}

near() {
  local a b
  IFS=, read -r -a a <<<"$1"
  IFS=, read -r -a b <<<"$2"
  for i in 0 1 2; do
    local d=$((a[i] - b[i]))
    [ "${d#-}" -le "${3:-2}" ] || return 1
  done
}

# The colour at a point is the expected one (±2 a channel).
colour_is() {
  local shot=$1 x=$2 y=$3 want=$4 what=$5 seen
  seen=$(pixel "$shot" "$x" "$y")
  echo "$shot $what at $x,$y: ($seen), want ($want)" >>"$out/readings.txt"
  near "$seen" "$want" || problem "$what: the $shot capture at $x,$y is ($seen), not ($want)"
}

# Whether a colour "R,G,B" is near $2, or leads with one channel (red or green)
# by 48 over the others: the tests of capture_until.
is_near() { [ -n "$1" ] && near "$1" "$2"; }
is_unlike() { [ -n "$1" ] && ! near "$1" "$2" 24; }
leads() {
  [ -n "$1" ] || return 1
  local r g b
  IFS=, read -r r g b <<<"$1"
  case $2 in
  red) [ "$r" -ge 64 ] && [ "$r" -ge $((g + 48)) ] && [ "$r" -ge $((b + 48)) ] ;;
  green) [ "$g" -ge 64 ] && [ "$g" -ge $((r + 48)) ] && [ "$g" -ge $((b + 48)) ] ;;
  blue) [ "$b" -ge 64 ] && [ "$b" -ge $((g + 48)) ] && [ "$b" -ge $((r + 48)) ] ;;
  esac
}

# Points for capture_until: a fixed one, or one off a rectangle (or point) of
# a file of the script, read anew at each capture.
fixed_point() { echo "$1 $2"; }
rect_point() {
  local x y w h
  read -r x y w h <<<"$(read_rect "$1" "$2")"
  [ -n "${x:-}" ] && [ -n "${y:-}" ] && echo "$((x + $3)) $((y + $4))"
}

# capture_until SHOT WHAT TEST ARG POINT...: captures again until the pixel
# at the point that "POINT..." prints passes "TEST colour ARG", for at most
# capture_limit seconds: a frame, and a layout, take their time to reach the
# screen. The last capture stays for the checks that follow; a point that
# never passes is a problem naming what was awaited. The waits for the
# client's state (a marker, a log line, a field's text, its exit) have the
# same bound: generous for a loaded machine; a stuck run still fails.
capture_limit=60
capture_until() {
  local shot=$1 what=$2 test=$3 arg=$4 end=$((SECONDS + capture_limit)) seen= x= y= passed=
  shift 4
  while :; do
    read -r x y <<<"$("$@")"
    seen=
    if [ -n "${x:-}" ] && [ -n "${y:-}" ] && [ "$x" -ge 0 ] && [ "$x" -lt "$width" ] && [ "$y" -ge 0 ] &&
      [ "$y" -lt "$height" ] && xwd -silent -name "$title" -out "$out/shots/$shot.xwd" 2>/dev/null &&
      convert "xwd:$out/shots/$shot.xwd" "$out/shots/$shot.png" 2>/dev/null; then
      seen=$(pixel "$shot" "$x" "$y")
      "$test" "$seen" "$arg" && passed=1 && break
    fi
    [ "$SECONDS" -lt "$end" ] || break
    sleep 0.1
  done
  rm -f "$out/shots/$shot.xwd"
  [ -n "$passed" ] ||
    problem "timed out after $capture_limit s waiting for $what at ${x:-?},${y:-?} to show ($arg); last seen (${seen:-no capture})"
  capture "$shot"
}

# How many pixels of the rectangle differ from a colour by more than 48 in a channel.
count_unlike() {
  local shot=$1 x=$2 y=$3 w=$4 h=$5 colour=$6
  convert "$out/shots/$shot.png" -crop "${w}x$h+$x+$y" +repage -depth 8 txt:- | awk -v want="$colour" '
    BEGIN { split(want, c, ","); n = 0 }
    /^#/ { next }
    {
      match($0, /\([0-9]+,[0-9]+,[0-9]+/)
      split(substr($0, RSTART + 1, RLENGTH - 1), p, ",")
      for (i = 1; i <= 3; ++i) if (p[i] - c[i] > 48 || c[i] - p[i] > 48) { ++n; break }
    }
    END { print n }'
}

# A capture without the size check's problem: for loops that try again.
capture_quiet() {
  xwd -silent -name "$title" -out "$out/shots/$1.xwd" 2>/dev/null &&
    convert "xwd:$out/shots/$1.xwd" "$out/shots/$1.png" 2>/dev/null
  local made=$?
  rm -f "$out/shots/$1.xwd"
  return $made
}

# How many pixels of the rectangle are within 48 a channel of a colour.
count_like() {
  pixels_like "$out/shots/$1.png" "$2" "$3" "$4" "$5" "$6"
}

read_rect() {
  local file=$1 key=$2
  sed -n "s/^$key //p" "$out/$file" | head -1
}

# The client's window for xdotool, focused (without a window manager nothing
# gives it the keyboard focus); in $window.
window=
find_window() {
  window=$(xdotool search --name "^$title\$" | head -1)
  [ -n "$window" ] || { problem "xdotool finds no window named $title"; return 1; }
  xdotool windowfocus --sync "$window" || problem "xdotool cannot focus the window"
}

# A press and a release a few ticks apart, as a hand clicks; the first move
# only enters the window.
click_at() {
  xdotool mousemove --window "$window" $(($1 - 10)) $(($2 - 10))
  sleep 0.3
  xdotool mousemove --window "$window" "$1" "$2"
  sleep 0.3
  xdotool mousedown 1
  sleep 0.3
  xdotool mouseup 1
}

# A key pressed and released as a hand does.
# start_run_sh: ./run.sh as a player starts it, on the built tree, with the
# check's script and its own home and run folders; its pid in $pid.
start_run_sh() {
  (
    exec env -u Brisk_D3D9_BACKEND HOME="$out/home" XDG_RUNTIME_DIR="$out/runtime" \
      XDG_CONFIG_HOME="$out/home/.config" XDG_DATA_HOME="$out/home/.local/share" \
      SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE="${LIBGL_ALWAYS_SOFTWARE:-1}" \
      LUMEN_BUILD_DIR="$build" LUMEN_RUN_NO_BUILD=1 LUMEN_RUN_DIR="$out/run" \
      "$top/run.sh" --render-api d3d9 --run-script-at-start "$out/check.lua"
  ) >"$out/client.log" 2>&1 &
  pid=$!
}
# right_drag WINDOW X Y STEPS STEP_PIXELS PAUSE: the right button held while
# the mouse moves STEPS times STEP_PIXELS to the right of X, Y (a turn).
right_drag() {
  local window=$1 x=$2 y=$3 i
  xdotool mousemove --window "$window" "$x" "$y"
  sleep 0.3
  xdotool mousedown 3
  sleep 0.3
  for ((i = 1; i <= $4; ++i)); do
    xdotool mousemove --window "$window" $((x + $5 * i)) "$y"
    sleep "$6"
  done
  sleep 0.3
  xdotool mouseup 3
}
press_key() {
  xdotool keydown "$1"
  sleep 0.3
  xdotool keyup "$1"
}

# The splash of the screen check's 1280x720 window: 4:3 on 16:9, 960 wide
# from column 160, black bars beside it.
splash_points() {
  colour_is "$1" 640 360 "$splash" "the splash's middle"
  colour_is "$1" 161 20 "$splash" "the splash's left edge"
  colour_is "$1" 1118 700 "$splash" "the splash's right edge"
  colour_is "$1" 80 360 0,0,0 "the letter-box bar"
}

# While a start-up step blocks the loop thread: the window unmapped and mapped
# again (X drops its contents), then partly covered by another program's
# window and uncovered; each time the splash comes back whole.
expose_splash() {
  xdotool windowunmap --sync "$window" && xdotool windowmap --sync "$window" ||
    { problem "xdotool cannot unmap and map the window"; return; }
  capture_until splash-mapped "the splash's middle once the window was mapped again" is_near "$splash" \
    fixed_point 640 360 && splash_points splash-mapped
  local X=0 Y=0 cover
  eval "$(xdotool getwindowgeometry --shell "$window" | grep '^[XY]=')"
  xlogo -geometry "400x300+$((X + 440))+$((Y + 210))" -bg '#10f010' -fg '#10f010' &
  cover=$!
  capture_until splash-covered "the covering window" is_near 16,240,16 fixed_point 640 360
  kill "$cover" 2>/dev/null
  wait "$cover" 2>/dev/null || true
  capture_until splash-uncovered "the splash's middle once uncovered" is_near "$splash" fixed_point 640 360 &&
    splash_points splash-uncovered
  # The covered rectangle's corner, drawn again too.
  colour_is splash-uncovered 442 212 "$splash" "the covered rectangle's corner"
}

# The client ends by itself (Escape, "Quit") within capture_limit seconds with exit code 0.
expect_exit() {
  local how=$1 status=0 i
  for ((i = 0; i < capture_limit * 10; ++i)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    problem "$how did not end the client within $capture_limit s"
    stop_client
    return
  fi
  wait "$pid" || status=$?
  pid=
  echo "$how: the client ended with $status" >>"$out/readings.txt"
  [ -f "$out/script-error" ] && problem "the start script failed: $(cat "$out/script-error")"
  [ "$status" -eq 0 ] || problem "$how: the client exited with $status, not 0"
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$name: $failures problem(s); the client's log, captures and readings are in $out" >&2
    exit 1
  fi
  echo "$name: passed; readings in $out/readings.txt"
  cat "$out/readings.txt"
}

: >"$out/readings.txt"
case "$check" in
screen)
  # The start-up holds while the check captures the window: the script runs
  # during the module's start, before the first loading frame.
  cat >"$out/check.lua" <<EOF
dofile("$out/common.lua")
Check.Write("starting", "")
local limit = os.time() + 90
while not Check.Has("splash-seen") and os.time() < limit do os.execute("sleep 0.05") end
Check.Run(function(ticks)
  local label, button, edit = Check.Menu()
  if label then
    Check.Write("widgets", "label " .. Check.Rect(label) .. "\\nbutton " .. Check.Rect(button) .. "\\nedit " ..
                Check.Rect(edit) .. "\\nquit " .. Check.Rect(GUI.MainMenu:Find("quitButton")) .. "\\n")
    if not Check.Has("menu") then Check.Write("menu", "") end
  end
end)
EOF
  start_client "$out/check.lua"
  if wait_for starting; then
    capture_until splash "the splash's middle" is_near "$splash" fixed_point 640 360 || true
    if [ -f "$out/shots/splash.png" ]; then
      splash_points splash
      # The script still blocks the start-up: only the window thread can
      # answer X's requests for the window's contents now.
      find_window && expose_splash
    fi
    touch "$out/splash-seen"
  else
    problem "the start script never ran"
  fi
  if wait_for menu; then
    capture_until menu "the menu's button" is_near "$button" rect_point widgets button 3 3 || true
    # The layout the capture showed.
    read -r lx ly lw lh <<<"$(read_rect widgets label)"
    read -r bx by bw bh <<<"$(read_rect widgets button)"
    read -r ex ey ew eh <<<"$(read_rect widgets edit)"
    if [ -f "$out/shots/menu.png" ]; then
      echo "label rectangle $lx $ly $lw $lh; button $bx $by $bw $bh; line edit $ex $ey $ew $eh" >>"$out/readings.txt"
      text=$(count_unlike menu "$lx" "$ly" "$lw" "$lh" 0,0,0)
      echo "menu label: $text text pixels (not background) in its rectangle" >>"$out/readings.txt"
      [ "$text" -gt 20 ] || problem "the label's rectangle $lx,$ly ${lw}x$lh holds $text text pixels"
      colour_is menu $((bx + 3)) $((by + 3)) "$button" "the button's frame"
      colour_is menu $((bx + bw - 4)) $((by + bh - 4)) "$button" "the button's frame"
      colour_is menu $((ex + 3)) $((ey + eh / 2)) "$lineedit" "the line edit"
      colour_is menu $((lx + lw / 2)) $((by - 4)) 0,0,0 "the background between label and button"
    fi
    # "Quit" ends the client, as a player ends it.
    read -r qx qy qw qh <<<"$(read_rect widgets quit)"
    if find_window && [ -n "${qx:-}" ]; then
      click_at $((qx + qw / 2)) $((qy + qh / 2))
      expect_exit "a click on Quit"
      grep -q "LoginScreen: quit" "$out/client.log" || problem "the Quit button's slot logged nothing"
    else
      stop_client
    fi
  else
    problem "the menu screen never came up"
    stop_client
  fi
  grep -q "Description = llvmpipe" "$out/client.log" ||
    problem "the log does not name GL_RENDERER (llvmpipe) in the adapter description"
  grep -q "DisplayMode [0-9]*, WxH = ${width}x$height" "$out/client.log" ||
    problem "the log names no ${width}x$height display mode"
  grep -q "Created window with ${width}x$height client rect" "$out/client.log" ||
    problem "the window's client area is not ${width}x$height"
  ;;
input)
  cat >"$out/check.lua" <<EOF
dofile("$out/common.lua")
Check.Run(function(ticks)
  local title, button, edit = Check.Menu()
  if not title then return end
  -- The status line under the buttons says what a click answered.
  local label = GUI.MainMenu:Find("loginStatus")
  Check.Write("widgets", "label " .. Check.Rect(label) .. "\\nbutton " .. Check.Rect(button) .. "\\nedit " ..
              Check.Rect(edit) .. "\\n")
  if not Check.Has("menu") then Check.Write("menu", "") end
  if label:GetText() ~= "" and not Check.Has("clicked") then
    Check.Write("clicked", label:GetText())
  end
  Check.Write("edit-focus", tostring(edit:IsFocused()))
  if edit:GetText() == "park" and not Check.Has("typed") then
    Check.Write("typed", edit:GetText())
  end
end)
EOF
  start_client "$out/check.lua"
  if ! wait_for menu; then
    problem "the menu screen never came up"
  else
    capture_until before "the menu's button" is_near "$button" rect_point widgets button 3 3 || true
    # The layout the capture showed: the clicks go there.
    read -r lx ly lw lh <<<"$(read_rect widgets label)"
    read -r bx by bw bh <<<"$(read_rect widgets button)"
    read -r ex ey ew eh <<<"$(read_rect widgets edit)"
    find_window || true
    before=$(count_unlike before "$lx" "$ly" "$lw" "$lh" 0,0,0)
    click_at $((bx + bw / 2)) $((by + bh / 2))
    if wait_for clicked "$capture_limit"; then
      echo "label text after the click: $(cat "$out/clicked")" >>"$out/readings.txt"
      [ "$(cat "$out/clicked")" = "Enter your account name" ] || problem "the status reads \"$(cat "$out/clicked")\""
      grep -q "LoginScreen: Enter your account name" "$out/client.log" || problem "the button's slot logged nothing"
      capture clicked || true
      after=$(count_unlike clicked "$lx" "$ly" "$lw" "$lh" 0,0,0)
      echo "label text pixels: $before before the click, $after after" >>"$out/readings.txt"
      [ "$after" -gt 20 ] && [ "$after" -ne "$before" ] || problem "the label's pixels did not change ($before, $after)"
    else
      problem "a click at the button's centre $((bx + bw / 2)),$((by + bh / 2)) fired no slot"
    fi
    click_at $((ex + ew / 2)) $((ey + eh / 2))
    # The empty field in text mode shows its caret: pixels of the text's
    # colour where there is no text yet.
    caret_pixels=0
    for ((i = 0; i < capture_limit * 5; ++i)); do
      if capture_quiet caret; then
        caret_pixels=$(count_like caret "$ex" "$ey" "$ew" "$eh" "$caret")
        [ "$caret_pixels" -gt 0 ] && break
      fi
      sleep 0.2
    done
    echo "caret: $caret_pixels pixels of the text's colour in the empty focused line edit" >>"$out/readings.txt"
    [ "$caret_pixels" -gt 0 ] || problem "the focused empty line edit shows no caret"
    xdotool type --delay 120 park
    # On a loaded machine the focusing click can land after the first keys:
    # once more, over an emptied line, before calling it a fault.
    if ! wait_for typed 10; then
      echo "typing again: the line edit did not read \"park\" after 10 s" >>"$out/readings.txt"
      click_at $((ex + ew / 2)) $((ey + eh / 2))
      xdotool key --delay 60 End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
      xdotool type --delay 120 park
    fi
    if wait_for typed "$capture_limit"; then
      capture typed || true
      typed=$(count_unlike typed "$ex" "$ey" "$ew" "$eh" "$lineedit")
      echo "line edit text \"$(cat "$out/typed")\": $typed text pixels in its rectangle" >>"$out/readings.txt"
      [ "$typed" -gt 10 ] || problem "the typed text does not show in the line edit ($typed pixels)"
    else
      problem "typing \"park\" into the line edit did not reach it"
    fi
    # Off the line edit first: while it has the text focus keys are its own.
    click_at 100 100
    xdotool keydown F9
    sleep 0.3
    xdotool keyup F9
    for ((i = 0; i < capture_limit * 10; ++i)); do
      grep -q "DisplayVersion: " "$out/client.log" && break
      sleep 0.1
    done
    grep "DisplayVersion: " "$out/client.log" >>"$out/readings.txt" ||
      problem "F9 (DisplayVersion in Commands/GameCommands.xml) fired no command"
    # Print Screen writes the picture in the format of brisk.cfg's
    # ScreenShotExtension (.jpg): the line edit's colour where it is drawn.
    press_key Print
    for ((i = 0; i < capture_limit * 10; ++i)); do
      grep -q "Saved screenshot " "$out/client.log" && break
      sleep 0.1
    done
    shot=$(sed -n 's/.*Saved screenshot \(.*\)$/\1/p' "$out/client.log" | head -1)
    if [ -z "$shot" ] || [ ! -f "$shot" ]; then
      problem "Print Screen saved no screenshot ($(grep -m1 -i "screenshot" "$out/client.log" || echo "no log line"))"
    else
      read -r ex ey ew eh <<<"$(read_rect widgets edit)"
      kind=$(identify -format '%m %wx%h' "$shot")
      echo "Print Screen: $shot ($kind)" >>"$out/readings.txt"
      [ "$kind" = "JPEG ${width}x$height" ] || problem "the screenshot is $kind, not JPEG ${width}x$height"
      convert "$shot" "$out/shots/printscreen.png"
      seen=$(pixel printscreen $((ex + ew / 2)) $((ey + eh - 4)))
      echo "printscreen the line edit at $((ex + ew / 2)),$((ey + eh - 4)): ($seen), want ($lineedit)" >>"$out/readings.txt"
      near "$seen" "$lineedit" 8 || problem "the screenshot's line edit is ($seen), not ($lineedit)"
    fi
    # Escape on the login screen ends the client, also while a field is
    # being typed into (its keys are the field's until it lets go).
    read -r ex ey ew eh <<<"$(read_rect widgets edit)"
    click_at $((ex + ew / 2)) $((ey + eh / 2))
    for ((i = 0; i < capture_limit * 10; ++i)); do
      [ "$(cat "$out/edit-focus" 2>/dev/null)" = true ] && break
      sleep 0.1
    done
    echo "line edit focused before Escape: $(cat "$out/edit-focus" 2>/dev/null)" >>"$out/readings.txt"
    press_key Escape
    expect_exit "Escape on the login screen"
    grep -q "LoginScreen: quit" "$out/client.log" || problem "Escape did not reach the login screen's quit"
  fi
  [ -n "$pid" ] && stop_client
  ;;
login)
  # As ./run.sh starts it: the stand-in on the sample accounts and no size
  # option, so the window takes the size the adapter gives (the screen's).
  # The script holds the start-up until the splash is captured, then writes
  # the login screen's rectangles, the avatar selection's first button and
  # the state reached.
  cat >"$out/check.lua" <<EOF
dofile("$out/common.lua")
Check.Write("starting", "")
local limit = os.time() + 90
while not Check.Has("splash-seen") and os.time() < limit do os.execute("sleep 0.05") end
-- The city's widgets and drag templates that show on the main root now.
local function ShownCityWidgets()
  local shown = {}
  for _, name in ipairs({ "CityHudPanel", "CityChat", "CityMinimap", "BagScreen", "TalentsScreen", "CitySports",
                          "DraggableItem", "DraggableTalent", "hudMoney", "hudQuest", "chatSend" }) do
    local w = GUI.Main and GUI.Main:Find(name)
    if w and w:IsVisible() and not w:IsCollapsed() then shown[#shown + 1] = name end
  end
  return table.concat(shown, " ")
end
local refusal = "none"
Check.Run(function(ticks)
  -- First a wrong password, as a player mistypes it: the screen says why,
  -- then the fields are emptied for the check's own typing.
  if Check.Menu() and Menus:IsMenuOpened("MainMenu") and refusal ~= "read" then
    local status = GUI.MainMenu:Find("loginStatus")
    if refusal == "none" then
      refusal = "sent"
      GUI.MainMenu:Find("loginAccount"):SetEditText("Ada")
      GUI.MainMenu:Find("loginPassword"):SetEditText("not-her-password")
      LoginScreen.Submit()
    elseif status:GetText() ~= "" and not status:GetText():find("^Logging in") then
      refusal = "read"
      Check.Write("refused", status:GetText())
      -- The player retypes at once: the password field, emptied, has the keys.
      local retype = GUI.MainMenu:Find("loginPassword")
      Check.Write("refused-retype", (retype:GetEditText() == "" and "empty" or "kept") ..
                  (retype:IsFocused() and ", focused" or ", not focused"))
      GUI.MainMenu:Find("loginAccount"):SetEditText("")
      GUI.MainMenu:Find("loginPassword"):SetEditText("")
    end
    return
  end
  if Check.Menu() and Menus:IsMenuOpened("MainMenu") then
    Check.Write("widgets", Check.LoginRects())
    local account, password = GUI.MainMenu:Find("loginAccount"), GUI.MainMenu:Find("loginPassword")
    Check.Write("password-shown", password:GetVisibleText())
    Check.Write("account-shown", account:GetVisibleText())
    Check.Write("password-focus", tostring(password:IsFocused()))
    Check.Write("city-widgets", ShownCityWidgets())
    if not Check.Has("menu") then Check.Write("menu", "") end
  end
  local chat = GUI.Main and GUI.Main:Find("chatInput")
  if chat and Check.Has("city") and chat:IsVisible() and chat:GetWidth() > 0 then
    local quest = GUI.Main:Find("hudQuest")
    Check.Write("chat", "input " .. Check.Rect(chat) .. "\ntext " .. tostring(chat:GetEditText()) .. "\nquest " ..
                tostring(quest and quest:GetText()) .. "\n")
  end
  -- Asked by the check: the bag shown, and where the cap's picture stands.
  if Check.Has("showbag") and not Check.Has("bagshown") and CityHud and CityHud.ToggleScreen then
    CityHud.ToggleScreen("BagScreen")
    Check.Write("bagshown", "")
  end
  local cap = Check.Has("bagshown") and GUI.Main and GUI.Main:Find("bagItemCap")
  local picture = cap and cap:Find("itemFrame")
  if picture and picture:GetWidth() > 0 then
    Check.Write("bag", "picture " .. Check.Rect(picture) .. "\n")
  end
  local selection = GUI.AvatarSelection
  if selection and Menus:IsMenuOpened("AvatarSelection") then
    local first = selection:Find("avatarButton1")
    if first and first:GetWidth() > 0 then
      Check.Write("avatars", "first " .. Check.Rect(first) .. "\\nname " .. tostring(first:GetText()) .. "\\n")
    end
  end
  -- Escape's question in the city: where its "Leave" stands.
  local question = Menus:IsMenuOpened("ConfirmExit") and GUI.ConfirmExit
  local leave = question and question:Find("exitLeave")
  if leave and leave:GetWidth() > 0 then
    Check.Write("exit", "leave " .. Check.Rect(leave) .. "\\n")
  end
  if universe and GameEngine:GetCurrentState() == GameEngine.States.Game
     and universe:GetLevelName() == "City" and not Check.Has("city") then
    Check.Write("city", "level " .. universe:GetLevelName() .. "\\n")
  end
end)
EOF
  start_run_sh
  if wait_for starting; then
    capture_until splash "the splash's middle" is_near "$splash" fixed_point $((width / 2)) $((height / 2)) || true
    touch "$out/splash-seen"
    # 4:3 letter-boxed on the window's own size, centred.
    splash_width=$((height * 4 / 3))
    left=$(((width - splash_width) / 2))
    if [ -f "$out/shots/splash.png" ]; then
      colour_is splash $((width / 2)) $((height / 2)) "$splash" "the splash's middle"
      colour_is splash $((left + 1)) 20 "$splash" "the splash's left edge"
      colour_is splash $((left + splash_width - 2)) $((height - 20)) "$splash" "the splash's right edge"
      [ "$left" -gt 4 ] && colour_is splash $((left / 2)) $((height / 2)) 0,0,0 "the letter-box bar"
    fi
  else
    problem "the start script never ran"
  fi
  if wait_for menu; then
    capture_until menu "the login button" is_near "$button" rect_point widgets loginButton 3 3 || true
    read -r ax ay aw ah <<<"$(read_rect widgets loginAccount)"
    read -r px py pw ph <<<"$(read_rect widgets loginPassword)"
    read -r bx by bw bh <<<"$(read_rect widgets loginButton)"
    echo "login screen: account $ax $ay $aw $ah; password $px $py $pw $ph; button $bx $by $bw $bh" >>"$out/readings.txt"
    colour_is menu $((ax + 3)) $((ay + ah / 2)) "$lineedit" "the account field"
    colour_is menu $((px + 3)) $((py + ph / 2)) "$lineedit" "the password field"
    find_window || true
    echo "a wrong password: \"$(cat "$out/refused" 2>/dev/null)\"" >>"$out/readings.txt"
    [ "$(cat "$out/refused" 2>/dev/null)" = "The account name or the password is wrong" ] ||
      problem "a wrong password says \"$(cat "$out/refused" 2>/dev/null)\""
    echo "after it the password field: \"$(cat "$out/refused-retype" 2>/dev/null)\"" >>"$out/readings.txt"
    [ "$(cat "$out/refused-retype" 2>/dev/null)" = "empty, focused" ] ||
      problem "after a wrong password the password field is \"$(cat "$out/refused-retype" 2>/dev/null)\", not emptied and focused"
    # The login screen is the login screen's alone: no city widget is shown
    # (the script's reading), and where the city's HUD and the drag
    # templates would stand the screen shows its background.
    shown_city=$(cat "$out/city-widgets" 2>/dev/null || echo "?")
    echo "city widgets shown on the login screen: \"$shown_city\"" >>"$out/readings.txt"
    [ -z "$shown_city" ] || problem "the login screen shows city widgets: $shown_city"
    for area in "$((width - 308)) 8 300 216 the city HUD's corner" "0 0 64 64 the drag templates' corner" \
      "8 $((height - 158)) 480 150 the chat's corner"; do
      read -r x y w h what <<<"$area"
      seen=$(count_unlike menu "$x" "$y" "$w" "$h" 0,0,0)
      echo "menu $what ($x,$y ${w}x$h): $seen pixels off the background" >>"$out/readings.txt"
      [ "$seen" -eq 0 ] || problem "the login screen shows $seen pixels in $what ($x,$y ${w}x$h)"
    done
    # Each button's caption in every state: the pixels of its text area that
    # are not the state's fill (the caption's), hovered and pressed against
    # the normal state's count.
    quit_button=96,96,96
    quit_hovered=144,144,144
    read -r qx qy qw qh <<<"$(read_rect widgets quitButton)"
    caption_pixels() {
      local shot=$1 x=$2 y=$3 w=$4 h=$5 fill=$6
      count_unlike "$shot" $((x + 8)) $((y + 6)) $((w - 16)) $((h - 12)) "$fill"
    }
    for row in "login $bx $by $bw $bh $button $hovered" "quit $qx $qy $qw $qh $quit_button $quit_hovered"; do
      read -r what x y w h fill fill_hovered <<<"$row"
      normal=$(caption_pixels menu "$x" "$y" "$w" "$h" "$fill")
      xdotool mousemove --window "$window" $((x + w / 2 - 10)) $((y + h / 2 - 10))
      sleep 0.3
      xdotool mousemove --window "$window" $((x + w / 2)) $((y + h / 2))
      capture_until "hover-$what" "the hovered $what button" is_near "$fill_hovered" fixed_point $((x + 3)) $((y + 3)) || true
      colour_is "hover-$what" $((x + 3)) $((y + 3)) "$fill_hovered" "the $what button under the pointer"
      lit=$(caption_pixels "hover-$what" "$x" "$y" "$w" "$h" "$fill_hovered")
      echo "$what button caption: $normal text pixels normal, $lit hovered" >>"$out/readings.txt"
      [ "$normal" -gt 20 ] && [ "$lit" -ge $((normal / 2)) ] ||
        problem "the hovered $what button's caption shows $lit text pixels, the normal one $normal"
      xdotool mousemove --window "$window" 20 20
      capture_until "unhovered-$what" "the $what button left by the pointer" is_near "$fill" fixed_point $((x + 3)) $((y + 3)) ||
        true
      colour_is "unhovered-$what" $((x + 3)) $((y + 3)) "$fill" "the $what button left by the pointer"
    done
    # Held down: its pressed colour and its caption (a release anywhere at
    # most asks for the account, which is still empty).
    normal=$(caption_pixels menu "$bx" "$by" "$bw" "$bh" "$button")
    xdotool mousemove --window "$window" $((bx + bw / 2)) $((by + bh / 2))
    sleep 0.3
    xdotool mousedown 1
    capture_until pressed "the pressed login button" is_near "$pressed" fixed_point $((bx + 3)) $((by + 3)) || true
    colour_is pressed $((bx + 3)) $((by + 3)) "$pressed" "the login button held down"
    lit=$(caption_pixels pressed "$bx" "$by" "$bw" "$bh" "$pressed")
    echo "login button caption: $normal text pixels normal, $lit pressed" >>"$out/readings.txt"
    [ "$lit" -ge $((normal / 2)) ] || problem "the pressed login button's caption shows $lit text pixels, the normal one $normal"
    xdotool mouseup 1
    xdotool mousemove --window "$window" 20 20
    click_at $((ax + aw / 2)) $((ay + ah / 2))
    xdotool type --delay 120 Ada
    # A quick click, press and release with no delay between (often within
    # one frame), focuses the password field all the same.
    xdotool mousemove --window "$window" $((px + pw / 2)) $((py + ph / 2)) click 1
    for ((i = 0; i < capture_limit * 10; ++i)); do
      [ "$(cat "$out/password-focus" 2>/dev/null)" = true ] && break
      sleep 0.1
    done
    echo "password field focused after a quick click: $(cat "$out/password-focus" 2>/dev/null)" >>"$out/readings.txt"
    [ "$(cat "$out/password-focus" 2>/dev/null)" = true ] || problem "a quick click did not focus the password field"
    # The sample account's password (deliverable/server/README.md).
    xdotool type --delay 120 ada-offline-1
    shown=
    for ((i = 0; i < capture_limit * 5; ++i)); do
      shown=$(cat "$out/password-shown" 2>/dev/null || true)
      [ "$shown" = "*************" ] && break
      sleep 0.2
    done
    echo "password field shows \"$shown\"" >>"$out/readings.txt"
    [ "$shown" = "*************" ] || problem "the password field shows \"$shown\", not 13 masks"
    account_shown=$(cat "$out/account-shown" 2>/dev/null || true)
    [ "$account_shown" = Ada ] || problem "the account field reads ${#account_shown} characters, not Ada alone (3)"
    click_at $((bx + bw / 2)) $((by + bh / 2))
    if wait_for avatars 60; then
      # Its layout settles over a few frames: the rectangle of the shown one.
      capture_until avatars "the first avatar's button" is_near 48,128,208 rect_point avatars first 3 3 || true
      read -r fx fy fw fh <<<"$(read_rect avatars first)"
      echo "avatar selection: first avatar \"$(read_rect avatars name)\" at $fx $fy $fw $fh" >>"$out/readings.txt"
      # By the keyboard, as a player may: the other checks click it.
      press_key Return
      if wait_for city 90; then
        grep -q "LoginScreen: in the city as" "$out/client.log" || problem "the log does not say the city was entered"
        # The menus are gone: the button's place shows the city.
        capture_until city "the city in place of the login screen" is_unlike "$button" fixed_point $((bx + 3)) $((by + 3)) ||
          true
        for point in "$((width / 2)) $((height / 2))" "$((width / 2)) $((height * 3 / 4))" "$((bx + 3)) $((by + 3))"; do
          read -r x y <<<"$point"
          echo "city at $x,$y: ($(pixel city "$x" "$y"))" >>"$out/readings.txt"
        done
        # The city's chat: a visible field whose pixels change as letters
        # are typed into it.
        if wait_for chat 60; then
          read -r cx cy cw ch <<<"$(read_rect chat input)"
          click_at $((cx + cw / 2)) $((cy + ch / 2))
          capture_until chat-empty "the chat's input field" is_near 240,240,240 fixed_point $((cx + cw - 4)) $((cy + ch / 2)) ||
            true
          empty=$(count_unlike chat-empty "$cx" "$cy" "$cw" "$ch" 240,240,240)
          xdotool type --delay 120 hello
          for ((i = 0; i < capture_limit * 5; ++i)); do
            [ "$(read_rect chat text)" = hello ] && break
            sleep 0.2
          done
          [ "$(read_rect chat text)" = hello ] || problem "typing hello into the chat reached \"$(read_rect chat text)\""
          typed=0
          for ((i = 0; i < capture_limit * 5; ++i)); do
            capture_quiet chat-typed && typed=$(count_unlike chat-typed "$cx" "$cy" "$cw" "$ch" 240,240,240)
            [ "$typed" -gt $((empty + 20)) ] && break
            sleep 0.2
          done
          echo "chat input at $cx,$cy ${cw}x$ch: $empty pixels off its colour empty, $typed after typing" >>"$out/readings.txt"
          [ "$typed" -gt $((empty + 20)) ] || problem "the chat input's pixels did not change as letters were typed ($empty, $typed)"
          # The quest's reward in the sample's words, not its key.
          quest=
          for ((i = 0; i < capture_limit * 5; ++i)); do
            quest=$(read_rect chat quest)
            case $quest in "Quest 301: "*) break ;; esac
            sleep 0.2
          done
          echo "the HUD's quest reads \"$quest\"" >>"$out/readings.txt"
          [ "$quest" = "Quest 301: 50 gold" ] || problem "the HUD's quest reads \"$quest\", not \"Quest 301: 50 gold\""
          # The bag, opened on the way the login takes into the city, shows
          # the cap's picture (its white) on the item's red, not the red alone.
          touch "$out/showbag"
          if wait_for bag 60; then
            read -r px py pw ph <<<"$(read_rect bag picture)"
            capture_until bag "the bag's cap" is_near 208,32,32 fixed_point $((px - 20)) $((py + ph / 2)) || true
            drawn=$(count_like bag "$px" "$py" "$pw" "$ph" 250,250,250)
            echo "bag: the cap's picture at $px,$py ${pw}x$ph has $drawn white pixels" >>"$out/readings.txt"
            [ "$drawn" -ge 40 ] || problem "the bag shows no picture for the cap at $px,$py ($drawn white pixels)"
          else
            problem "the script did not show the bag"
          fi
          # Escape in the city asks whether to leave the park; Return on its
          # "Leave", which has the keyboard, ends the client with 0. The
          # first Escape may only take the keyboard from the chat's field.
          press_key Escape
          wait_for exit 5 || press_key Escape
          if wait_for exit 30; then
            read -r qx qy qw qh <<<"$(read_rect exit leave)"
            capture_until exit-question "the question's \"Leave\"" is_near 224,128,32 rect_point exit leave 3 3 || true
            echo "the city's exit question: \"Leave\" at $qx $qy $qw $qh ($(pixel exit-question $((qx + 3)) $((qy + 3))))" >>"$out/readings.txt"
            press_key Return
            expect_exit "Return on the city's exit question"
            grep -q "exit: leaving the program" "$out/client.log" || problem "the log does not say the program was left"
          else
            problem "Escape in the city asked nothing (see $out/client.log)"
          fi
        else
          problem "the city shows no chat input"
        fi
      else
        problem "Return on the first avatar did not reach the city (see $out/client.log)"
      fi
    else
      problem "the login did not bring the avatar selection (see $out/client.log)"
    fi
  else
    problem "the login screen never came up"
  fi
  [ -n "$pid" ] && stop_client
  grep -q "Window shown at ${width}x$height" "$out/client.log" || problem "the window was not shown at ${width}x$height"
  if grep -q -F "ada-offline-1" "$out/readings.txt" "$out/client.log"; then
    problem "the password appears in the output"
  fi
  ;;
level)
  # What the level engine and the camera director hold once the level runs,
  # and where the element's origin and the floor point below it fall on the
  # screen through the current camera (its rows right, up, at, pos and its
  # vertical field of view, as the perspective projection uses them).
  cat >"$out/check.lua" <<EOF
dofile("$out/common.lua")
local Project = Check.Project
Check.Run(function(ticks)
  -- The level is loaded once the in-game state runs.
  if not universe or GameEngine:GetCurrentState() ~= GameEngine.States.Game then return end
  local lines = { "level " .. tostring(universe:GetLevelName()) }
  local positions = {}
  for _, object in pairs(universe:GetObjects() or {}) do
    lines[#lines + 1] = "object " .. tostring(object:GetName())
    positions[tostring(object:GetName())] = object:GetPos()
  end
  local cameraman = CameraDirector and CameraDirector:GetCurrentCameraman()
  lines[#lines + 1] = "camera " .. tostring(cameraman and cameraman:GetName())
  local box, floor = positions.SampleBox, positions.SampleFloor
  if cameraman and box and floor then
    local m = cameraman:GetMatrix()
    lines[#lines + 1] = string.format("view pos %g %g %g at %g %g %g fov %g", m.pos[1], m.pos[2], m.pos[3],
                                      m.at[1], m.at[2], m.at[3], cameraman:GetFOV())
    lines[#lines + 1] = string.format("box %d %d", Project(cameraman, box, $width, $height))
    lines[#lines + 1] = string.format("floor %d %d", Project(cameraman, { box[1], floor[2], box[3] }, $width, $height))
  end
  -- Written again every tick: the check's capture waits for the latest.
  Check.Write("state", table.concat(lines, "\\n") .. "\\n")
  if not Check.Has("level") then Check.Write("level", "") end
end)
EOF
  start_client "$out/check.lua" --nomenu --firstlevel=Sample
  if wait_for level; then
    capture_until level "the element's red" leads red rect_point state box 0 0 || true
    # The state the capture showed.
    sed 's/^/level state: /' "$out/state" >>"$out/readings.txt"
    [ "$(read_rect state level)" = Sample ] || problem "the current level is \"$(read_rect state level)\", not Sample"
    for element in SampleFloor SampleBox; do
      grep -qx "object $element" "$out/state" || problem "the level has no element $element"
    done
    [ "$(read_rect state camera)" = SampleView ] ||
      problem "the current cameraman is \"$(read_rect state camera)\", not the level's SampleView"
    if [ -f "$out/shots/level.png" ]; then
      # Lit, the colours scale with the light: each point is told by the
      # channel its model's colour leads with (box red, floor green).
      for what in box floor; do
        read -r x y <<<"$(read_rect state $what)"
        if [ -z "$x" ] || [ -z "$y" ] || [ "$x" -lt 0 ] || [ "$x" -ge "$width" ] || [ "$y" -lt 0 ] || [ "$y" -ge "$height" ]; then
          problem "the $what point is not on the screen (\"$x $y\")"
          continue
        fi
        seen=$(pixel level "$x" "$y")
        IFS=, read -r r g b <<<"$seen"
        echo "level $what at $x,$y: ($seen)" >>"$out/readings.txt"
        case $what in
        box) [ "$r" -ge 64 ] && [ "$r" -ge $((g + 48)) ] && [ "$r" -ge $((b + 48)) ] ||
          problem "the element's origin at $x,$y is ($seen), not the box's red" ;;
        floor) [ "$g" -ge 64 ] && [ "$g" -ge $((r + 48)) ] && [ "$g" -ge $((b + 48)) ] ||
          problem "the floor below the element at $x,$y is ($seen), not the floor's green" ;;
        esac
      done
    fi
  else
    problem "the level never ran"
  fi
  stop_client
  if grep -q "Unable to load level 'Sample'" "$out/client.log"; then
    problem "the log shows the level failing"
  fi
  grep -q "deleting element SampleBox" "$out/client.log" || problem "the log does not show the element SampleBox"
  ;;
debug)
  # The world axes of the render engine's overlay: 400 units along each axis
  # from the origin. The Y axis rises through the box into the clear colour
  # above the horizon (the camera looks along +z from the box's height).
  cat >"$out/check.lua" <<EOF
dofile("$out/common.lua")
local function Project(camera, p, w, h)
  local m = camera:GetMatrix()
  local d = { p[1] - m.pos[1], p[2] - m.pos[2], p[3] - m.pos[3] }
  local function Dot(r) return d[1] * r[1] + d[2] * r[2] + d[3] * r[3] end
  local x, y, z = Dot(m.right), Dot(m.up), Dot(m.at)
  local t = math.tan(math.rad(camera:GetFOV()) / 2)
  local nx, ny = x / (z * t * w / h), y / (z * t)
  return math.floor((nx + 1) / 2 * w + 0.5), math.floor((1 - ny) / 2 * h + 0.5)
end
Check.Run(function(ticks)
  if not universe or GameEngine:GetCurrentState() ~= GameEngine.States.Game then return end
  local cameraman = CameraDirector and CameraDirector:GetCurrentCameraman()
  if not cameraman then return end
  local lines = {}
  for _, object in pairs(universe:GetObjects() or {}) do
    if tostring(object:GetName()) == "SampleBox" then
      lines[#lines + 1] = string.format("box %d %d", Project(cameraman, object:GetPos(), $width, $height))
    end
  end
  lines[#lines + 1] = string.format("low %d %d", Project(cameraman, { 0, 250, 0 }, $width, $height))
  lines[#lines + 1] = string.format("high %d %d", Project(cameraman, { 0, 350, 0 }, $width, $height))
  Check.Write("state", table.concat(lines, "\\n") .. "\\n")
  if Check.Has("flag-on") and not Check.Has("flagged") then
    GameEngine:SetDebugDrawFlag(0, true)
    Check.Write("flagged", "")
  end
  if not Check.Has("level") then Check.Write("level", "") end
end)
EOF
  # Whether a pixel within 3 columns of x leads green (a line one pixel
  # wide lands on either side of the projected column).
  green_near() {
    local shot=$1 x=$2 y=$3 dx
    for dx in -3 -2 -1 0 1 2 3; do
      leads "$(pixel "$shot" $((x + dx)) "$y")" green && return 0
    done
    return 1
  }
  start_client "$out/check.lua" --nomenu --firstlevel=Sample
  if wait_for level; then
    capture_until before "the element's red" leads red rect_point state box 0 0 || true
    for what in low high; do
      read -r x y <<<"$(read_rect state $what)"
      echo "before $what at $x,$y: ($(pixel before "$x" "$y"))" >>"$out/readings.txt"
      if green_near before "$x" "$y"; then problem "the $what point $x,$y is green before the flag is on"; fi
    done
    touch "$out/flag-on"
    wait_for flagged || problem "the script never switched the flag on"
    read -r x y <<<"$(read_rect state low)"
    end=$((SECONDS + capture_limit))
    shown=
    while :; do
      if xwd -silent -name "$title" -out "$out/shots/after.xwd" 2>/dev/null &&
        convert "xwd:$out/shots/after.xwd" "$out/shots/after.png" 2>/dev/null && green_near after "$x" "$y"; then
        shown=1
        break
      fi
      [ "$SECONDS" -lt "$end" ] || break
      sleep 0.1
    done
    rm -f "$out/shots/after.xwd"
    [ -n "$shown" ] || problem "timed out after $capture_limit s waiting for the green Y axis near $x,$y"
    for what in low high; do
      read -r x y <<<"$(read_rect state $what)"
      for dx in -1 0 1; do
        echo "after $what at $((x + dx)),$y: ($(pixel after $((x + dx)) "$y"))" >>"$out/readings.txt"
      done
      green_near after "$x" "$y" || problem "the Y axis does not show near the $what point $x,$y"
    done
  else
    problem "the level never ran"
  fi
  stop_client
  if grep -q "No debug drawing to switch" "$out/client.log"; then problem "the log says there is no debug drawing"; fi
  ;;
frametime)
  # The frames of a running level, measured by the engine itself from the
  # first in-game tick on.
  level=${Brisk_FRAMETIME_LEVEL:-City}
  seconds=${Brisk_FRAMETIME_SECONDS:-60}
  cat >"$out/check.lua" <<EOF
dofile("$out/common.lua")
Check.ceiling = $seconds + 180
local started
Check.Run(function(ticks)
  if GameEngine:GetCurrentState() ~= GameEngine.States.Game then return end
  if not started then
    GameEngine:ResetFrameTimes()
    started = os.time()
    Check.Write("level", "")
  elseif os.time() - started >= $seconds and not Check.Has("times") then
    Check.Write("times", GameEngine:GetFrameTimes() .. "\\n")
  end
end)
EOF
  # The extra options are split into words on purpose.
  start_client "$out/check.lua" --nomenu --firstlevel="$level" ${Brisk_FRAMETIME_ARGS:-}
  if wait_for level && wait_for times $((seconds + 120)); then
    echo "frametime $level over $seconds s: $(cat "$out/times")" >>"$out/readings.txt"
  else
    problem "no frame times of the level $level"
  fi
  stop_client
  if grep -q "Unable to load level '$level'" "$out/client.log"; then problem "the log shows the level $level failing"; fi
  ;;
city)
  # The city's avatar and camera as the script reads them every tick: the
  # avatar's world position, its shirt's centre and the fountain's centre
  # projected through the current cameraman, and that cameraman's position.
  cat >"$out/check.lua" <<EOF
dofile("$out/common.lua")
Check.Run(function(ticks)
  if not universe or GameEngine:GetCurrentState() ~= GameEngine.States.Game then return end
  if universe:GetLevelName() ~= "City" then return end
  local all = universe.Level and universe.Level.All
  local player, fountain = all and all.Player, all and all.Fountain
  local cameraman = CameraDirector and CameraDirector:GetCurrentCameraman()
  if not (player and fountain and cameraman) then return end
  local p, f, m = player:GetPos(), fountain:GetPos(), cameraman:GetMatrix()
  local lines = {
    "level City",
    "camera " .. tostring(cameraman:GetName()),
    string.format("world %.1f %.1f %.1f", p[1], p[2], p[3]),
    string.format("eye %.1f %.1f %.1f", m.pos[1], m.pos[2], m.pos[3]),
    string.format("shirt %d %d", Check.Project(cameraman, { p[1], p[2] + 120, p[3] }, $width, $height)),
    string.format("fountain %d %d", Check.Project(cameraman, f, $width, $height)),
    string.format("angle %.1f", player:GetAngle()[2]),
  }
  -- The noticeboard's two halves (its texture's yellow and magenta), a
  -- quarter of its width in from each side, half way up.
  local board = all.Noticeboard and all.Noticeboard:GetPos()
  if board then
    lines[#lines + 1] = string.format("boardyellow %d %d", Check.Project(cameraman, { board[1] - 50, 135, board[3] }, $width, $height))
    lines[#lines + 1] = string.format("boardmagenta %d %d", Check.Project(cameraman, { board[1] + 50, 135, board[3] }, $width, $height))
  end
  -- The minimap: its picture's rectangle, whether shown, its zoom and its
  -- zoom buttons.
  local map = GUI.Main and GUI.Main:Find("minimapMap")
  local box = GUI.Main and GUI.Main:Find("CityMinimap")
  -- Read once shown: a collapsed HUD piece is not laid out.
  if map and box and CityHud and CityHud.minimap and not box:IsCollapsed() then
    lines[#lines + 1] = "map " .. Check.Rect(map) .. " " .. (box:IsCollapsed() and 1 or 0)
    lines[#lines + 1] = "mapzoom " .. tostring(CityHud.minimap:GetZoom())
    local self, layer = GUI.Main:Find("minimapSelf"), GUI.Main:Find("CityMinimapMarkers")
    if self and layer then
      lines[#lines + 1] = "marker " .. Check.Rect(self) .. " " .. tostring(self:IsVisible()) .. " layer " ..
        Check.Rect(layer) .. " " .. tostring(layer:IsCollapsed())
    end
    for _, name in ipairs({ "minimapZoomIn", "minimapZoomOut" }) do
      local button = GUI.Main:Find(name)
      if button then lines[#lines + 1] = name .. " " .. Check.Rect(button) end
    end
  end
  Check.Write("state", table.concat(lines, "\\n") .. "\\n")
  if not Check.Has("city") then Check.Write("city", "") end
  if Check.Has("showmap") and not Check.Has("mapshown") and CityHud and CityHud.ToggleMap then
    CityHud.ToggleMap()
    Check.Write("mapshown", "")
  end
  -- Asked by the check: the avatar stands 500 units before the fountain,
  -- facing it.
  if Check.Has("place") and not Check.Has("placed") then
    player:SetPhysicPos({ 0, 0, 500 })
    player:SetPhysicAngle({ 0, 0, 0 })
    player:SetPos(0, 0, 500)
    player:SetAngle(0, 0, 0)
    player:ForceNextPhysicFrame()
    Check.Write("placed", "")
  end
  -- Then 350 units before the noticeboard's middle, facing it.
  if Check.Has("board") and not Check.Has("atboard") and board then
    player:SetPhysicPos({ board[1], 0, board[3] - 350 })
    player:SetPhysicAngle({ 0, 0, 0 })
    player:SetPos(board[1], 0, board[3] - 350)
    player:SetAngle(0, 0, 0)
    player:ForceNextPhysicFrame()
    Check.Write("atboard", string.format("%.1f 0.0 %.1f", board[1], board[3] - 350))
  end
  -- Then near the city's bottom edge, where the map's lowest markers are.
  if Check.Has("edge") and not Check.Has("atedge") then
    player:SetPhysicPos({ 40, 0, -1440 })
    player:SetPhysicAngle({ 0, 0, 0 })
    player:SetPos(40, 0, -1440)
    player:SetAngle(0, 0, 0)
    player:ForceNextPhysicFrame()
    Check.Write("atedge", "")
  end
  -- And at its east edge (the map's right), 60 units in.
  if Check.Has("east") and not Check.Has("ateast") then
    player:SetPhysicPos({ -1440, 0, 40 })
    player:SetPhysicAngle({ 0, 0, 0 })
    player:SetPos(-1440, 0, 40)
    player:SetAngle(0, 0, 0)
    player:ForceNextPhysicFrame()
    Check.Write("ateast", "")
  end
end)
EOF
  start_client "$out/check.lua" --nomenu --firstlevel=City
  # walk_seconds SHOT N: Up held for N s, a capture every half second: each
  # shows the avatar's blue shirt at the window's centre, where the
  # following camera keeps it.
  walk_seconds() {
    local shot=$1 n=$2 i seen
    xdotool keydown Up
    for ((i = 1; i <= n * 2; ++i)); do
      sleep 0.5
      if capture_quiet "$shot-$i"; then
        seen=$(pixel "$shot-$i" $((width / 2)) $((height / 2)))
        echo "$shot-$i centre: ($seen); $(read_rect state world)" >>"$out/readings.txt"
        leads "$seen" blue || problem "walking ($shot, capture $i): the window's centre is ($seen), not the avatar's blue shirt"
      else
        problem "no capture of the walk ($shot, capture $i)"
      fi
    done
    xdotool keyup Up
  }
  # The player's marker (Interface/Arbor/CityHud.ui) and the minimap's
  # quad (Levels/City.mnp): 3000 units across the 240-pixel picture, +z up
  # and -x to the right, the floor's middle at the picture's.
  marker=32,64,255
  # map_point X Z: the picture's pixel of a world point at the map's zoom.
  map_point() {
    local mx my mw mh zoom
    read -r mx my mw mh _ <<<"$(read_rect state map)"
    zoom=$(read_rect state mapzoom)
    awk -v x="$1" -v z="$2" -v mx="$mx" -v my="$my" -v w="$mw" -v k="$zoom" 'BEGIN {
      f = k * w / 3000; printf "%d %d\n", mx + w / 2 - x * f, my + w / 2 - z * f }'
  }
  # check_marker SHOT: the marker at the pixel of the avatar's position,
  # which it leaves in mkx, mky.
  check_marker() {
    local shot=$1 ax ay az
    read -r ax ay az <<<"$(read_rect state world)"
    read -r mkx mky <<<"$(map_point "$ax" "$az")"
    capture_until "$shot" "the player's marker on the minimap" is_near "$marker" fixed_point "$mkx" "$mky" || true
    echo "$shot: the avatar at $ax $az, its marker's pixel $mkx,$mky: ($(pixel "$shot" "$mkx" "$mky"))" >>"$out/readings.txt"
  }
  # check_map_frame SHOT: the minimap's dark frame (Interface/Arbor/CityHud.ui,
  # the picture's border colour) one pixel in from the middle of each of
  # the map's four sides, whatever the zoom.
  check_map_frame() {
    local shot=$1 mx my mw mh side x y seen
    read -r mx my mw mh _ <<<"$(read_rect state map)"
    for side in top bottom left right; do
      case $side in
      top) x=$((mx + mw / 2)) y=$((my + 1)) ;;
      bottom) x=$((mx + mw / 2)) y=$((my + mh - 2)) ;;
      left) x=$((mx + 1)) y=$((my + mh / 2)) ;;
      right) x=$((mx + mw - 2)) y=$((my + mh / 2)) ;;
      esac
      seen=$(pixel "$shot" "$x" "$y")
      echo "$shot: the map's frame, $side, at $x,$y: ($seen), zoom $(read_rect state mapzoom)" >>"$out/readings.txt"
      near "$seen" 40,90,40 8 ||
        problem "the minimap's $side side at $x,$y shows ($seen) at zoom $(read_rect state mapzoom), not its dark frame (40,90,40)"
    done
  }
  if wait_for city; then
    capture_until city-before "the avatar's blue shirt" leads blue rect_point state shirt 0 0 || true
    cp "$out/state" "$out/state-before"
    sed 's/^/city before: /' "$out/state-before" >>"$out/readings.txt"
    read -r sx sy <<<"$(read_rect state-before shirt)"
    [ -f "$out/shots/city-before.png" ] && echo "city-before shirt at $sx,$sy: ($(pixel city-before "$sx" "$sy"))" >>"$out/readings.txt"
    [ "$(read_rect state-before camera)" = CityFollow ] ||
      problem "the current cameraman is \"$(read_rect state-before camera)\", not the city's CityFollow"
    read -r fx fy <<<"$(read_rect state-before fountain)"
    seen=$(pixel city-before "$fx" "$fy")
    echo "city-before fountain at $fx,$fy: ($seen)" >>"$out/readings.txt"
    leads "$seen" red || problem "the fountain at $fx,$fy is ($seen) before the walk, not the box's red"
    # The textured noticeboard: one quad whose two halves show the texture's
    # two colours (Models/Textures/CityBoard.png), which no vertex colour
    # gives.
    read -r yx yy <<<"$(read_rect state-before boardyellow)"
    read -r mx my <<<"$(read_rect state-before boardmagenta)"
    if [ -n "${yx:-}" ] && [ -n "${mx:-}" ]; then
      yellow=$(pixel city-before "$yx" "$yy")
      magenta=$(pixel city-before "$mx" "$my")
      echo "city-before noticeboard at $yx,$yy: ($yellow); at $mx,$my: ($magenta)" >>"$out/readings.txt"
      IFS=, read -r r g b <<<"$yellow"
      [ "$r" -ge 150 ] && [ "$g" -ge 120 ] && [ "$b" -le 80 ] ||
        problem "the noticeboard at $yx,$yy is ($yellow), not its texture's yellow"
      IFS=, read -r r g b <<<"$magenta"
      [ "$r" -ge 120 ] && [ "$b" -ge 120 ] && [ "$g" -le 80 ] ||
        problem "the noticeboard at $mx,$my is ($magenta), not its texture's magenta"
    else
      problem "the level has no noticeboard"
    fi
    # "Map" shows the minimap: the city's picture (the fountain's red at its
    # place) and the player's marker where the avatar stands.
    touch "$out/showmap"
    end=$((SECONDS + capture_limit))
    until [ "$(read_rect state map | cut -d' ' -f3)" = 240 ] || [ "$SECONDS" -ge "$end" ]; do sleep 0.1; done
    check_marker map-before
    mk0x=$mkx mk0y=$mky
    check_map_frame map-before
    read -r fmx fmy <<<"$(map_point 0 1000)"
    seen=$(pixel map-before "$fmx" "$fmy")
    echo "map-before fountain at $fmx,$fmy: ($seen)" >>"$out/readings.txt"
    leads "$seen" red || problem "the minimap shows ($seen) at the fountain's place $fmx,$fmy, not the map picture's red"
    read -r x0 y0 z0 <<<"$(read_rect state-before world)"
    read -r ex0 ey0 ez0 <<<"$(read_rect state-before eye)"
    window=$(xdotool search --name "^$title\$" | head -1)
    [ -n "$window" ] || problem "xdotool finds no window named $title"
    xdotool windowfocus --sync "$window" || problem "xdotool cannot focus the window"
    # Up held until the avatar has walked 300 units (the script's reading).
    xdotool keydown Up
    end=$((SECONDS + capture_limit))
    walked=
    while [ "$SECONDS" -lt "$end" ]; do
      read -r x1 y1 z1 <<<"$(read_rect state world)"
      if awk -v a="$z0" -v b="$z1" 'BEGIN { exit !(b - a >= 300) }'; then
        walked=1
        break
      fi
      sleep 0.1
    done
    xdotool keyup Up
    [ -n "$walked" ] ||
      problem "timed out after $capture_limit s waiting for Up held to walk the avatar 300 units (z from $z0 to ${z1:-?})"
    # Stopped once two readings a few ticks apart agree.
    end=$((SECONDS + capture_limit))
    while [ "$SECONDS" -lt "$end" ]; do
      a=$(read_rect state world)
      sleep 0.3
      [ "$a" = "$(read_rect state world)" ] && break
    done
    capture_until city-after "the walked avatar's blue shirt" leads blue rect_point state shirt 0 0 || true
    cp "$out/state" "$out/state-after"
    sed 's/^/city after: /' "$out/state-after" >>"$out/readings.txt"
    read -r sx sy <<<"$(read_rect state-after shirt)"
    [ -f "$out/shots/city-after.png" ] && echo "city-after shirt at $sx,$sy: ($(pixel city-after "$sx" "$sy"))" >>"$out/readings.txt"
    read -r x1 y1 z1 <<<"$(read_rect state-after world)"
    read -r ex1 ey1 ez1 <<<"$(read_rect state-after eye)"
    awk -v a="$z0" -v b="$z1" -v c="$ez0" -v d="$ez1" -v p="$x0" -v q="$x1" -v r="$ex0" -v s="$ex1" 'BEGIN {
      dz = b - a; de = d - c; dx = q - p; dex = s - r
      exit !(dz >= 300 && de - dz < 2 && dz - de < 2 && dex - dx < 2 && dx - dex < 2) }' ||
      problem "the camera did not follow: the avatar went from ($x0 $z0) to ($x1 $z1), the camera from ($ex0 $ez0) to ($ex1 $ez1)"
    read -r fx1 fy1 <<<"$(read_rect state-after fountain)"
    [ -n "${fy1:-}" ] && [ "$fy1" -gt $((fy + 20)) ] ||
      problem "the fountain's projected point went from $fx,$fy only to ${fx1:-?},${fy1:-?}: the view did not move"
    # The marker followed the walk up the map.
    check_marker map-after
    mk1x=$mkx mk1y=$mky
    [ -n "${mk1y:-}" ] && [ -n "${mk0y:-}" ] && [ "$mk1y" -lt $((mk0y - 20)) ] ||
      problem "the player's marker went from ${mk0x:-?},${mk0y:-?} only to ${mk1x:-?},${mk1y:-?} on the minimap"
    seen=$(pixel map-after "$mk0x" "$mk0y")
    is_near "$seen" "$marker" && problem "the marker's old pixel $mk0x,$mk0y still shows the marker ($seen)"
    # Its buttons zoom it by 1 between 1 and 4, and no further.
    zoom_clicks() {
      local button=$1 clicks=$2 want=$3 i bx by bw bh
      read -r bx by bw bh <<<"$(read_rect state "$button")"
      for ((i = 0; i < clicks; ++i)); do click_at $((bx + bw / 2)) $((by + bh / 2)); done
      end=$((SECONDS + capture_limit))
      until [ "$(read_rect state mapzoom)" = "$want" ] || [ "$SECONDS" -ge "$end" ]; do sleep 0.1; done
      sleep 0.5
      echo "after $clicks clicks on $button: zoom $(read_rect state mapzoom)" >>"$out/readings.txt"
      [ "$(read_rect state mapzoom)" = "$want" ] ||
        problem "$clicks clicks on $button left the minimap's zoom at $(read_rect state mapzoom), not $want"
    }
    find_window || true
    zoom_clicks minimapZoomIn 4 4
    # Zoomed in, the map follows the player: the own marker is drawn at its
    # middle.
    read -r zmx zmy zmw _ <<<"$(read_rect state map)"
    capture_until map-zoomed "the player's marker at the zoomed map's middle" is_near "$marker" \
      fixed_point $((zmx + zmw / 2)) $((zmy + zmw / 2)) || true
    echo "map-zoomed: the marker's pixel $((zmx + zmw / 2)),$((zmy + zmw / 2)): ($(pixel map-zoomed $((zmx + zmw / 2)) $((zmy + zmw / 2))))" >>"$out/readings.txt"
    zoom_clicks minimapZoomOut 4 1
    if [ -n "${fy1:-}" ] && [ "$fy1" -ge 0 ] && [ "$fy1" -lt "$height" ] && [ -f "$out/shots/city-after.png" ]; then
      seen=$(pixel city-after "$fx1" "$fy1")
      echo "city-after fountain at $fx1,$fy1: ($seen)" >>"$out/readings.txt"
      leads "$seen" red || problem "the fountain at $fx1,$fy1 is ($seen) after the walk, not the box's red"
    fi
    # The right button held and the mouse moved 60 pixels to the right turn
    # the avatar to the right (the script's 0.3 degrees a pixel): its angle
    # falls, the camera behind it turns along, and the fountain ahead shows
    # further left.
    read -r a0 <<<"$(read_rect state-after angle)"
    right_drag "$window" 600 500 6 10 0.2
    end=$((SECONDS + capture_limit))
    turned=
    while [ "$SECONDS" -lt "$end" ]; do
      read -r a1 <<<"$(read_rect state angle)"
      if awk -v a="$a0" -v b="$a1" 'BEGIN { d = a - b; if (d < 0) d += 360; exit !(d >= 17 && d <= 19) }'; then
        turned=1
        break
      fi
      sleep 0.1
    done
    [ -n "$turned" ] ||
      problem "timed out after $capture_limit s waiting for the mouse to turn the avatar 18 degrees to the right (angle from $a0 to ${a1:-?})"
    capture_until city-turned "the fountain seen after the turn" leads red rect_point state fountain 0 0 || true
    cp "$out/state" "$out/state-turned"
    sed 's/^/city turned: /' "$out/state-turned" >>"$out/readings.txt"
    read -r fx2 fy2 <<<"$(read_rect state-turned fountain)"
    [ -f "$out/shots/city-turned.png" ] && [ -n "${fx2:-}" ] &&
      echo "city-turned fountain at $fx2,$fy2: ($(pixel city-turned "$fx2" "$fy2"))" >>"$out/readings.txt"
    [ -n "${fx2:-}" ] && [ "$fx2" -lt $((fx1 - 50)) ] ||
      problem "the fountain's projected point went from $fx1,$fy1 only to ${fx2:-?},${fy2:-?}: the view did not turn right"
    # 3 s after the turn: the avatar stays drawn wherever it walks.
    read -r x2 y2 z2 <<<"$(read_rect state world)"
    walk_seconds city-away 3
    read -r x3 y3 z3 <<<"$(read_rect state world)"
    awk -v a="$x2" -v b="$z2" -v c="$x3" -v d="$z3" 'BEGIN { exit !((c - a) ^ 2 + (d - b) ^ 2 >= 300 ^ 2) }' ||
      problem "3 s with Up held after the turn walked the avatar only from ($x2 $z2) to ($x3 $z3)"
    # 3 s toward the fountain from 500 units before it: the level's physics
    # stops the avatar at its face (z 950, less half the avatar's depth).
    touch "$out/place"
    wait_for placed "$capture_limit" || problem "the script did not place the avatar before the fountain"
    end=$((SECONDS + capture_limit))
    until [ "$(read_rect state world)" = "0.0 0.0 500.0" ] || [ "$SECONDS" -ge "$end" ]; do sleep 0.1; done
    walk_seconds city-fountain 3
    read -r x4 y4 z4 <<<"$(read_rect state world)"
    echo "city at the fountain: $x4 $y4 $z4" >>"$out/readings.txt"
    awk -v x="$x4" -v z="$z4" 'BEGIN { exit !(z >= 850 && z <= 935 && x > -60 && x < 60) }' ||
      problem "3 s toward the fountain from z 500 ended at ($x4 $z4), not stopped at its face (z 850 to 935)"
    # And 3 s into the noticeboard: it stops the avatar as the fountain does,
    # before its panel (20 deep, the avatar's half depth 20).
    touch "$out/board"
    wait_for atboard "$capture_limit" || problem "the script did not place the avatar before the noticeboard"
    read -r bx by bz <<<"$(cat "$out/atboard" 2>/dev/null)"
    end=$((SECONDS + capture_limit))
    until [ "$(read_rect state world)" = "$bx $by $bz" ] || [ "$SECONDS" -ge "$end" ]; do sleep 0.1; done
    walk_seconds city-board 3
    read -r x5 y5 z5 <<<"$(read_rect state world)"
    echo "city at the noticeboard (from $bx $bz): $x5 $y5 $z5" >>"$out/readings.txt"
    awk -v x="$x5" -v z="$z5" -v bx="$bx" -v bz="$bz" 'BEGIN { exit !(z >= bz + 250 && z <= bz + 335 && x > bx - 60 && x < bx + 60) }' ||
      problem "3 s into the noticeboard from ($bx $bz) ended at ($x5 $z5), not stopped at its face"
    # Short taps of Up against it (a press and release each): still there.
    for i in 1 2 3 4 5; do xdotool keydown Up; sleep 0.15; xdotool keyup Up; sleep 0.3; done
    read -r x6 y6 z6 <<<"$(read_rect state world)"
    echo "city at the noticeboard after five taps: $x6 $y6 $z6" >>"$out/readings.txt"
    awk -v z="$z6" -v bz="$bz" 'BEGIN { exit !(z <= bz + 335) }' ||
      problem "five taps of Up at the noticeboard took the avatar through it, to ($x6 $z6)"
    # At the city's bottom edge (z -1440, 60 units in) the own marker, laid
    # out at the 10x10 the screen gives it, still fits the map at zoom 1
    # and is drawn where the avatar stands.
    touch "$out/edge"
    wait_for atedge "$capture_limit" || problem "the script did not place the avatar at the city's bottom edge"
    end=$((SECONDS + capture_limit))
    until [ "$(read_rect state world)" = "40.0 0.0 -1440.0" ] || [ "$SECONDS" -ge "$end" ]; do sleep 0.1; done
    read -r _ _ ew eh evisible _ <<<"$(read_rect state marker)"
    echo "map-edge: the marker ${ew:-?}x${eh:-?}, visible ${evisible:-?}, zoom $(read_rect state mapzoom)" >>"$out/readings.txt"
    [ "${ew:-}x${eh:-}" = 10x10 ] || problem "the player's marker lays out ${ew:-?}x${eh:-?}, not the 10x10 of the screen"
    [ "${evisible:-}" = true ] || problem "the player's marker is hidden at the city's bottom edge (z -1440)"
    check_marker map-edge
    is_near "$(pixel map-edge "$mkx" "$mky")" "$marker" ||
      problem "the minimap shows no marker at $mkx,$mky for the avatar at the city's bottom edge"
    # At the east edge, zoomed in (the map then follows the player: the
    # marker at its middle) and out again: the marker is back where the
    # avatar stands, not left hidden by the zoom that pushed it off the map.
    touch "$out/east"
    wait_for ateast "$capture_limit" || problem "the script did not place the avatar at the city's east edge"
    end=$((SECONDS + capture_limit))
    until [ "$(read_rect state world)" = "-1440.0 0.0 40.0" ] || [ "$SECONDS" -ge "$end" ]; do sleep 0.1; done
    check_marker map-east
    zoom_clicks minimapZoomIn 1 2
    read -r zmx zmy zmw _ <<<"$(read_rect state map)"
    capture_until map-east-zoomed "the player's marker at the zoomed map's middle" is_near "$marker" \
      fixed_point $((zmx + zmw / 2)) $((zmy + zmw / 2)) || true
    seen=$(pixel map-east-zoomed $((zmx + zmw / 2)) $((zmy + zmw / 2)))
    echo "map-east-zoomed: the marker's pixel $((zmx + zmw / 2)),$((zmy + zmw / 2)): ($seen)" >>"$out/readings.txt"
    # Zoomed in and following the player, the map's own border has
    # scrolled off three of its sides: the frame is still on all four.
    check_map_frame map-east-zoomed
    zoom_clicks minimapZoomOut 1 1
    check_marker map-east-back
    read -r _ _ _ _ evisible _ <<<"$(read_rect state marker)"
    [ "${evisible:-}" = true ] || problem "zoomed in and out at the city's east edge, the player's marker stays hidden"
  else
    problem "the city never ran"
  fi
  stop_client
  grep -q "city: the avatar walks" "$out/client.log" || problem "the log does not show the city's script"
  ;;
city-stop)
  # As ./run.sh starts it, and with no real-time callback in the start
  # script: the login screen's and the avatar selection's own hooks log in
  # and pick the first avatar, and the avatar's per-frame step, wrapped once
  # the zone has placed it, writes what the check reads (at most every
  # 100 ms of the real clock).
  cat >"$out/check.lua" <<EOF
dofile("$out/common.lua")
local shown, avatars = LoginScreen.Shown, LoginScreen.ShowAvatars
function LoginScreen.Shown(...)
  shown(...)
  if Check.Has("login") then return end
  Check.Write("login", "")
  GUI.MainMenu:Find("loginAccount"):SetEditText("Ada")
  GUI.MainMenu:Find("loginPassword"):SetEditText("ada-offline-1")
  -- As a click on "Log in" does: the account field lets the keyboard go.
  GUI.MainMenu:UpdateFocus(GUI.MainMenu:Find("loginButton"))
  LoginScreen.Submit()
end
function LoginScreen.ShowAvatars(...)
  avatars(...)
  LoginScreen.ChooseAvatar(1)
end
local written = 0
local function Report(player)
  local now = GameEngine:GetAccurateTime()
  if now - written < 100 then return end
  written = now
  local fountain = universe.Level.All.Fountain
  local cameraman = CameraDirector:GetCurrentCameraman()
  if not (fountain and cameraman) then return end
  local p, f = player:GetPos(), fountain:GetPos()
  local sx, sy = Check.Project(cameraman, { p[1], p[2] + 120, p[3] }, $width, $height)
  local fx, fy = Check.Project(cameraman, f, $width, $height)
  Check.Write("state", string.format("world %.1f %.1f %.1f\\nshirt %d %d\\nfountain %d %d\\n", p[1], p[2], p[3],
    sx, sy, fx, fy))
end
-- Called after the city's own handler (it chains the one it finds).
function HandleAgentEntry(id)
  local player = universe.Level.All.Player
  if Check.Has("city") or not (CityWalk and CityWalk.placedByZone and player:GetAvatarId() == id) then return end
  player:SetComputeFunction(function(self)
    CityWalk.Step(self)
    local ok, problem = pcall(Report, self)
    if not ok then Check.Write("script-error", tostring(problem)) end
  end)
  Check.Write("city", "")
end
EOF
  (
    exec env -u Brisk_D3D9_BACKEND HOME="$out/home" XDG_RUNTIME_DIR="$out/runtime" \
      XDG_CONFIG_HOME="$out/home/.config" XDG_DATA_HOME="$out/home/.local/share" \
      SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE="${LIBGL_ALWAYS_SOFTWARE:-1}" \
      LUMEN_BUILD_DIR="$build" LUMEN_RUN_NO_BUILD=1 LUMEN_RUN_DIR="$out/run" \
      "$top/run.sh" --render-api d3d9 --width "$width" --height "$height" --run-script-at-start "$out/check.lua"
  ) >"$out/client.log" 2>&1 &
  pid=$!
  if wait_for city 180 && wait_for state 60 && find_window; then
    # Up held until the avatar, near the fountain (z 850 on), reads the same
    # twice half a second apart: stopped at its face.
    read -r x0 y0 z0 <<<"$(read_rect state world)"
    xdotool keydown Up
    end=$((SECONDS + capture_limit))
    stopped=
    while [ "$SECONDS" -lt "$end" ]; do
      a=$(read_rect state world)
      sleep 0.5
      if [ "$a" = "$(read_rect state world)" ] && awk -v z="${a##* }" 'BEGIN { exit !(z >= 850) }'; then
        stopped=1
        break
      fi
    done
    cp "$out/state" "$out/state-stopped"
    xdotool keyup Up
    read -r x1 y1 z1 <<<"$(read_rect state-stopped world)"
    read -r fx fy <<<"$(read_rect state-stopped fountain)"
    echo "walked from ($x0 $z0) to ($x1 $z1); the fountain projected at $fx,$fy" >>"$out/readings.txt"
    [ -n "$stopped" ] && awk -v z="$z1" 'BEGIN { exit !(z <= 950) }' ||
      problem "Up held did not stop the avatar at the fountain's face (z 850 to 950): it stood at (${x1:-?} ${z1:-?})"
    for i in 1 2; do
      sleep 1
      if capture_quiet "stop-$i"; then
        seen=$(pixel "stop-$i" "$fx" "$fy")
        centre=$(pixel "stop-$i" $((width / 2)) $((height / 2)))
        echo "stop-$i: the fountain's point ($seen), the centre ($centre); $(read_rect state world)" >>"$out/readings.txt"
        leads "$seen" red || problem "$i s after the stop the fountain's point $fx,$fy is ($seen), not its red: the view moved"
        leads "$centre" blue || problem "$i s after the stop the window's centre is ($centre), not the avatar's blue shirt"
      else
        problem "no capture $i s after the stop"
      fi
    done
    [ "$(read_rect state world)" = "$x1 $y1 $z1" ] ||
      problem "released at the fountain, the avatar went on from ($x1 $y1 $z1) to ($(read_rect state world))"
  else
    problem "the city never ran (see $out/client.log)"
  fi
  # No timer reads a "quit" file: the command channel ends the client.
  env HOME="$out/home" XDG_RUNTIME_DIR="$out/runtime" "$build/bin/brisk-command" "[Quit]" >>"$out/readings.txt" 2>&1 ||
    problem "the client did not take the command channel's [Quit]"
  expect_exit "[Quit]"
  ;;
city-dress)
  # The HUD's bag button, the bag's items and slots (their rectangles and
  # whether they are collapsed), what the head and torso slots hold, and the
  # avatar's shirt and cap projected through the city's camera, every tick.
  cat >"$out/check.lua" <<EOF
dofile("$out/common.lua")
Check.Run(function(ticks)
  if not universe or GameEngine:GetCurrentState() ~= GameEngine.States.Game then return end
  if universe:GetLevelName() ~= "City" or not GUI.Main then return end
  local player = universe.Level and universe.Level.All and universe.Level.All.Player
  local cameraman = CameraDirector and CameraDirector:GetCurrentCameraman()
  if not (player and cameraman) then return end
  local lines = {}
  for _, name in ipairs({ "hudBag", "BagScreen", "bagItemShirt", "bagItemCap", "slotTorso", "slotHead", "BagPanel",
                          "hudTalents", "TalentsScreen", "talentSprint", "talentSlot1" }) do
    local w = GUI.Main:Find(name)
    if not w then return end
    lines[#lines + 1] = name .. " " .. Check.Rect(w) .. " " .. (w:IsCollapsed() and 1 or 0)
  end
  lines[#lines + 1] = "slot1 " .. tostring(GUI.Main:Find("talentSlot1"):GetText())
  lines[#lines + 1] = "active1 " .. tostring(Inventory and Inventory.activeTalents and Inventory.activeTalents.talentSlot1)
  local p = player:GetPos()
  lines[#lines + 1] = string.format("shirt %d %d", Check.Project(cameraman, { p[1], p[2] + 120, p[3] }, $width, $height))
  lines[#lines + 1] = string.format("cap %d %d", Check.Project(cameraman, { p[1], p[2] + 191, p[3] }, $width, $height))
  local equipped = Inventory and Inventory.equipped or {}
  lines[#lines + 1] = "torso " .. tostring(equipped.Torso or 0)
  lines[#lines + 1] = "head " .. tostring(equipped.Head or 0)
  Check.Write("state", table.concat(lines, "\\n") .. "\\n")
  if not Check.Has("city") then Check.Write("city", "") end
end)
EOF
  start_client "$out/check.lua" --nomenu --firstlevel=City
  # A press, a move in steps over a few frames and a release, as a hand drags.
  drag() {
    xdotool mousemove --window "$window" "$1" "$2"
    sleep 0.3
    xdotool mousedown 1
    sleep 0.3
    for i in 1 2 3 4 5 6 7 8; do
      xdotool mousemove --window "$window" $(($1 + ($3 - $1) * i / 8)) $(($2 + ($4 - $2) * i / 8))
      sleep 0.25
    done
    sleep 0.3
    xdotool mouseup 1
  }
  # Waits (at most 60 s) for the state's line of a key to read a value.
  wait_state() {
    local end=$((SECONDS + capture_limit))
    until [ "$(read_rect state "$1")" = "$2" ]; do
      [ "$SECONDS" -lt "$end" ] || { problem "timed out after $capture_limit s waiting for $1 to read \"$2\" (\"$(read_rect state "$1")\")"; return 1; }
      kill -0 "$pid" 2>/dev/null || { problem "the client ended while waiting for $1 to read \"$2\""; return 1; }
      sleep 0.1
    done
  }
  # The cap's red, not the head's skin (which leads with red too): green and
  # blue both under half the red.
  cap_red() {
    local r g b
    IFS=, read -r r g b <<<"$1"
    [ -n "$b" ] && [ "$r" -ge 96 ] && [ $((2 * g)) -le "$r" ] && [ $((2 * b)) -le "$r" ]
  }
  # The collapsed flag of a widget of the state.
  collapsed() { read_rect state "$1" | cut -d' ' -f5; }
  # Drags the middle of one widget of the state onto another's, then waits
  # for a key of the state to read a value.
  drag_onto() {
    local ax ay aw ah tx ty tw th
    read -r ax ay aw ah _ <<<"$(read_rect state "$1")"
    read -r tx ty tw th _ <<<"$(read_rect state "$2")"
    drag $((ax + aw / 2)) $((ay + ah / 2)) $((tx + tw / 2)) $((ty + th / 2))
    wait_state "$3" "$4" || true
  }
  # A click at the middle of a HUD button (X Y W H), then a wait (at most
  # 60 s) for a screen to read collapsed 0 (shown) or 1.
  click_until() {
    click_at $(($1 + $3 / 2)) $(($2 + $4 / 2))
    local end=$((SECONDS + capture_limit))
    until [ "$(collapsed "$5")" = "$6" ] || [ "$SECONDS" -ge "$end" ]; do sleep 0.1; done
  }
  if wait_for city; then
    read -r hx hy hw hh _ <<<"$(read_rect state hudBag)"
    capture_until dress-before "the avatar's blue shirt" leads blue rect_point state shirt 0 0 || true
    read -r sx sy <<<"$(read_rect state shirt)"
    read -r cx cy <<<"$(read_rect state cap)"
    before_cap=$(pixel dress-before "$cx" "$cy")
    echo "dress-before shirt at $sx,$sy: ($(pixel dress-before "$sx" "$sy")); above the head at $cx,$cy: ($before_cap)" >>"$out/readings.txt"
    cap_red "$before_cap" && problem "above the head at $cx,$cy is red ($before_cap) before the cap is on"
    find_window || true
    # Hover: the bag's button under the pointer takes its hovered colour
    # (Interface/Arbor/CityHud.ui).
    colour_is dress-before $((hx + 3)) $((hy + 3)) 128,96,48 "the bag's button"
    xdotool mousemove --window "$window" $((hx + hw / 2 - 10)) $((hy + hh / 2 - 10))
    sleep 0.3
    xdotool mousemove --window "$window" $((hx + hw / 2)) $((hy + hh / 2))
    capture_until bag-hover "the hovered bag button" is_near 191,175,151 fixed_point $((hx + 3)) $((hy + 3)) || true
    colour_is bag-hover $((hx + 3)) $((hy + 3)) 191,175,151 "the bag's button under the pointer"
    click_until "$hx" "$hy" "$hw" "$hh" BagScreen 0
    if [ "$(collapsed BagScreen)" = 0 ]; then
      # The layout of the shown screen settles over a frame or two.
      sleep 0.5
      # The bag stands on its panel, left of the avatar (the window's middle).
      read -r px py pw ph pc <<<"$(read_rect state BagPanel)"
      read -r bx by bw bh _ <<<"$(read_rect state BagScreen)"
      echo "bag screen $bx $by $bw $bh on its panel $px $py $pw $ph (collapsed $pc)" >>"$out/readings.txt"
      [ "$pc" = 0 ] && [ "$px" -le "$bx" ] && [ "$py" -le "$by" ] && [ $((px + pw)) -ge $((bx + bw)) ] &&
        [ $((py + ph)) -ge $((by + bh)) ] || problem "the bag screen ($bx $by $bw $bh) is not on a shown panel ($px $py $pw $ph, collapsed $pc)"
      [ $((px + pw)) -le $((width / 2 - 60)) ] || problem "the bag's panel ($px $py $pw $ph) covers the avatar at the window's middle"
      capture_until bag-panel "the bag's panel" is_near 40,48,64 fixed_point $((px + 2)) $((py + 2)) || true
      drag_onto bagItemShirt slotTorso torso 70022
      drag_onto bagItemCap slotHead head 70021
      # Closed again (it covers the head): the whole avatar shows.
      click_until "$hx" "$hy" "$hw" "$hh" BagScreen 1
      capture_until dress-shirt "the avatar's green shirt" leads green rect_point state shirt 0 0 || true
      capture_until dress-cap "the avatar's red cap" cap_red - rect_point state cap 0 0 || true
      read -r sx sy <<<"$(read_rect state shirt)"
      read -r cx cy <<<"$(read_rect state cap)"
      echo "dress-after shirt at $sx,$sy: ($(pixel dress-shirt "$sx" "$sy")); cap at $cx,$cy: ($(pixel dress-cap "$cx" "$cy"))" >>"$out/readings.txt"
      grep -q "Inventory: slot Torso holds item 70022" "$out/client.log" || problem "the drag to the torso slot equipped nothing"
      grep -q "Inventory: slot Head holds item 70021" "$out/client.log" || problem "the drag to the head slot equipped nothing"
      # Talents: "Sprint" dragged from the tree to the first active slot
      # fills it, and it still holds it when the screen is shown again.
      read -r gx gy gw gh _ <<<"$(read_rect state hudTalents)"
      click_until "$gx" "$gy" "$gw" "$gh" TalentsScreen 0
      sleep 0.5
      drag_onto talentSprint talentSlot1 active1 talentSprint
      wait_state slot1 Sprint || true
      for i in 1 2; do
        click_at $((gx + gw / 2)) $((gy + gh / 2))
        sleep 0.5
      done
      end=$((SECONDS + capture_limit))
      until [ "$(collapsed TalentsScreen)" = 0 ] || [ "$SECONDS" -ge "$end" ]; do sleep 0.1; done
      echo "talents shown again: slot 1 reads $(read_rect state slot1), holds $(read_rect state active1)" >>"$out/readings.txt"
      [ "$(read_rect state slot1)" = Sprint ] || problem "the first active slot reads \"$(read_rect state slot1)\" once shown again, not Sprint"
      grep -q "Inventory: talent talentSprint in talentSlot1" "$out/client.log" || problem "the drag to the active slot did not reach the talents' callback"
      # Undressing: the shirt dragged from its slot back onto the bag's items
      # empties the slot, and the avatar wears its blue shirt again.
      click_until "$hx" "$hy" "$hw" "$hh" BagScreen 0
      sleep 0.5
      drag_onto slotTorso bagItemShirt torso 0
      click_until "$hx" "$hy" "$hw" "$hh" BagScreen 1
      capture_until undress-shirt "the avatar's blue shirt again" leads blue rect_point state shirt 0 0 || true
      read -r sx sy <<<"$(read_rect state shirt)"
      echo "undressed: torso $(read_rect state torso), shirt at $sx,$sy: ($(pixel undress-shirt "$sx" "$sy"))" >>"$out/readings.txt"
    else
      problem "a click on the bag's button at $((hx + hw / 2)),$((hy + hh / 2)) did not show the inventory"
    fi
  else
    problem "the city never ran"
  fi
  stop_client
  ;;
city-pair)
  # Two clients as ./run.sh starts them (the second joins the first one's
  # stand-in), each in a window of the screen's size: Ada (avatar 1001),
  # then Bea (avatar 1003) type their account and password into the login
  # screen, click "Log in" and their first avatar, and spawn into the city's
  # zone, which puts Ada at its first spawn point (40 -100) and Bea at its
  # second (300 200). Before Bea comes, Ada puts on the green shirt and walks
  # ahead with Up held; Bea's window shows her there, dressed. Ada turns
  # round with the mouse and sees Bea (the level element "Avatar_1003" where
  # the zone puts it, projected through Ada's camera); Bea walks away with Up
  # held, and her avatar moves in Ada's window; Bea puts on the green shirt,
  # and her avatar wears it in Ada's window; "Map" clicked in Ada's window
  # shows Bea's marker. The windows cover each other: the one acted on or
  # captured is raised first.
  server_pid=
  pair_cleanup() {
    local p
    for p in $pid_a $pid_b $server_pid; do
      [ -n "$p" ] && kill "$p" 2>/dev/null || true
    done
  }
  pid_a=
  pid_b=
  trap pair_cleanup EXIT
  cat >"$out/pair.lua" <<EOF
dofile("$out/common.lua")
Check.dir = os.getenv("CITY_DIR")
local other = tonumber(os.getenv("CITY_OTHER"))
Check.Run(function(ticks)
  -- The login screen and the avatar selection, as the player meets them.
  if Check.Menu() and Menus:IsMenuOpened("MainMenu") then
    local password = GUI.MainMenu:Find("loginPassword")
    Check.Write("widgets", Check.LoginRects() .. "passwordfocus " .. tostring(password:IsFocused()) .. "\\n" ..
                "accounttext " .. GUI.MainMenu:Find("loginAccount"):GetEditText() .. "\\n")
  end
  local selection = GUI.AvatarSelection
  if selection and Menus:IsMenuOpened("AvatarSelection") then
    local first = selection:Find("avatarButton1")
    if first and first:GetWidth() > 0 then Check.Write("avatars", "first " .. Check.Rect(first) .. "\\n") end
  end
  if not universe or universe:GetLevelName() ~= "City" then return end
  local all = universe.Level and universe.Level.All
  local player = all and all.Player
  local cameraman = CameraDirector and CameraDirector:GetCurrentCameraman()
  if not (player and cameraman and player:GetAvatarId()) then return end
  local p = player:GetPos()
  local lines = { string.format("world %.1f %.1f %.1f", p[1], p[2], p[3]),
                  string.format("angle %.1f", player:GetAngle()[2]) }
  local mapButton = GUI.Main and GUI.Main:Find("cityMap")
  if mapButton and mapButton:IsVisible() then lines[#lines + 1] = "mapbutton " .. Check.Rect(mapButton) end
  -- Where a name label stands: above the head (190 high) and the label's gap.
  lines[#lines + 1] = string.format("selflabel %d %d", Check.Project(cameraman, { p[1], p[2] + 235, p[3] }, $width, $height))
  local seen = all["Avatar_" .. other]
  if seen then
    local q = seen:GetPos()
    lines[#lines + 1] = string.format("other %.1f %.1f %.1f", q[1], q[2], q[3])
    lines[#lines + 1] = string.format("othershirt %d %d", Check.Project(cameraman, { q[1], q[2] + 120, q[3] }, $width, $height))
    lines[#lines + 1] = string.format("otherlabel %d %d", Check.Project(cameraman, { q[1], q[2] + 235, q[3] }, $width, $height))
  end
  -- The other player's marker on the minimap, once it is shown.
  local marker = CityHud and CityHud.mapMarkers and CityHud.mapMarkers["avatar" .. other]
  local box = GUI.Main and GUI.Main:Find("CityMinimap")
  if marker and box and not box:IsCollapsed() then
    lines[#lines + 1] = "othermarker " .. Check.Rect(marker) .. " " .. tostring(marker:IsVisible())
    local own = CityHud.mapMarkers["self"]
    if own then lines[#lines + 1] = "selfmarker " .. Check.Rect(own) .. " " .. tostring(own:IsVisible()) end
    lines[#lines + 1] = "mapzoom " .. tostring(CityHud.minimap and CityHud.minimap:GetZoom())
    local frame = GUI.Main:Find("minimapMap")
    if frame then lines[#lines + 1] = "mapframe " .. Check.Rect(frame) end
  end
  -- The HUD's column: the mission notice, the quest and the bag button.
  do
    local notice, quest, bag = GUI.Main and GUI.Main:Find("hudNotice"), GUI.Main and GUI.Main:Find("hudQuest"),
      GUI.Main and GUI.Main:Find("hudBag")
    if notice and quest and bag then
      lines[#lines + 1] = "notice " .. Check.Rect(notice) .. " " .. tostring(notice:IsCollapsed())
      lines[#lines + 1] = "quest " .. Check.Rect(quest)
      lines[#lines + 1] = "bag " .. Check.Rect(bag)
      lines[#lines + 1] = "questtext " .. tostring(quest:GetText())
    end
  end
  Check.Write("state", table.concat(lines, "\\n") .. "\\n")
  -- Placed by the zone (its spawn reply) before it counts as spawned.
  if not Check.Has("spawned") and CityWalk and CityWalk.placedByZone then
    Check.Write("spawned", "")
  end
  -- Asked by the check: the green shirt, as a drop on the torso slot does.
  if Check.Has("dress") and not Check.Has("dressed") and Inventory and Inventory.Equip then
    Inventory.Equip({ slotId = 4, itemId = 70022 })
    Check.Write("dressed", "")
  end
end)
EOF
  # start_city NAME OTHER: a client as ./run.sh starts it; the second joins
  # the first one's stand-in (and plays from a data folder of its own).
  start_city() {
    local who=$1 dir="$out/$1"
    mkdir -p "$dir/home" "$dir/runtime"
    chmod 700 "$dir/runtime"
    (
      exec env -u Brisk_D3D9_BACKEND HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" \
        XDG_CONFIG_HOME="$dir/home/.config" XDG_DATA_HOME="$dir/home/.local/share" \
        SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE="${LIBGL_ALWAYS_SOFTWARE:-1}" \
        CITY_DIR="$dir" CITY_OTHER="$2" LUMEN_BUILD_DIR="$build" LUMEN_RUN_NO_BUILD=1 LUMEN_RUN_DIR="$out/run" \
        "$top/run.sh" --render-api d3d9 --run-script-at-start "$out/pair.lua"
    ) >"$dir/client.log" 2>&1 &
  }
  # Waits (at most 120 s) for a file of one client's script.
  wait_in() {
    local file=$1 p=$2 i
    for ((i = 0; i < 1200; ++i)); do
      [ -f "$file" ] && return 0
      kill -0 "$p" 2>/dev/null || break
      sleep 0.1
    done
    [ -f "$file" ]
  }
  window_of() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1; }
  # One window's capture by its id, as PNG.
  top_window=
  capture_window() {
    # Raised, not focused: keys held in the other window stay held. Until
    # the raised client draws again its area shows the other's picture.
    if [ "$1" != "$top_window" ]; then
      xdotool windowraise "$1" 2>/dev/null || true
      top_window=$1
      sleep 0.5
    fi
    xwd -silent -id "$1" -out "$out/shots/$2.xwd" 2>>"$out/xwd.log" &&
      convert "xwd:$out/shots/$2.xwd" "$out/shots/$2.png" && rm -f "$out/shots/$2.xwd"
  }
  # The windows share the screen: the one acted on or captured comes up.
  raise() {
    xdotool windowraise "$1" windowfocus --sync "$1" 2>/dev/null || true
    [ "$1" = "$top_window" ] || sleep 0.5
    top_window=$1
  }
  # log_in WHO ACCOUNT PASSWORD: WHO's new window (in $new_window) found, the
  # account and the password typed into the login screen as a player types
  # them, "Log in" clicked, then the first avatar of the selection.
  new_window=
  log_in() {
    local who=$1 dir="$out/$1" p=$4 ax ay aw ah px py pw ph bx by bw bh fx fy fw fh w i
    wait_in "$dir/widgets" "$p" || { problem "$who's login screen never came up"; return 1; }
    for ((i = 0; i < capture_limit * 10; ++i)); do
      for w in $(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null); do
        [ "$w" != "${window_a:-}" ] && new_window=$w && break 2
      done
      sleep 0.1
    done
    [ -n "$new_window" ] || { problem "xdotool finds no window of $who's client"; return 1; }
    window=$new_window
    raise "$window"
    read -r ax ay aw ah <<<"$(read_rect "$who/widgets" loginAccount)"
    read -r px py pw ph <<<"$(read_rect "$who/widgets" loginPassword)"
    read -r bx by bw bh <<<"$(read_rect "$who/widgets" loginButton)"
    click_at $((ax + aw / 2)) $((ay + ah / 2))
    xdotool type --delay 120 "$2"
    for ((i = 0; i < capture_limit * 10; ++i)); do
      [ "$(read_rect "$who/widgets" accounttext)" = "$2" ] && break
      sleep 0.1
    done
    click_at $((px + pw / 2)) $((py + ph / 2))
    for ((i = 0; i < capture_limit * 10; ++i)); do
      [ "$(read_rect "$who/widgets" passwordfocus)" = true ] && break
      sleep 0.1
    done
    xdotool type --delay 120 "$3"
    click_at $((bx + bw / 2)) $((by + bh / 2))
    wait_in "$dir/avatars" "$p" || { problem "$who's login did not bring the avatar selection"; return 1; }
    # Its layout settles over a few frames.
    sleep 1
    read -r fx fy fw fh <<<"$(read_rect "$who/avatars" first)"
    raise "$window"
    click_at $((fx + fw / 2)) $((fy + fh / 2))
  }
  # How many pixels of a label's box above a projected head are bright in
  # every channel (the name's white or pale yellow; not the sky, the floor,
  # the shirts nor the noticeboard).
  count_bright() {
    convert "$out/shots/$1.png" -crop "72x16+$(($2 - 36))+$(($3 - 14))" +repage -depth 8 txt:- | awk '
      BEGIN { n = 0 }
      /^#/ { next }
      {
        match($0, /\([0-9]+,[0-9]+,[0-9]+/)
        split(substr($0, RSTART + 1, RLENGTH - 1), p, ",")
        if (p[1] >= 150 && p[2] >= 150 && p[3] >= 150) ++n
      }
      END { print n }'
  }
  # label_shown SHOT WHO KEY WHAT: the name label's text above a head.
  label_shown() {
    local x y n
    read -r x y <<<"$(sed -n "s/^$3 //p" "$out/$2/state")"
    [ -n "${y:-}" ] || { problem "no $4 point in $2's state"; return; }
    n=$(count_bright "$1" "$x" "$y")
    echo "$1 $4 at $x,$y: $n bright pixels" >>"$out/readings.txt"
    [ "$n" -ge 8 ] || problem "the $4 shows no name label above the head at $x,$y in $2's window ($n bright pixels)"
    # One colour for every label, dressed or not: the name colour's pale
    # yellow, blue well below red, not white.
    n=$(count_white "$1" "$x" "$y")
    echo "$1 $4 at $x,$y: $n white pixels" >>"$out/readings.txt"
    [ "$n" -le 2 ] || problem "the $4's name label at $x,$y in $2's window is white ($n pixels), not the labels' pale yellow"
  }
  count_white() {
    convert "$out/shots/$1.png" -crop "72x16+$(($2 - 36))+$(($3 - 14))" +repage -depth 8 txt:- | awk '
      BEGIN { n = 0 }
      /^#/ { next }
      {
        match($0, /\([0-9]+,[0-9]+,[0-9]+/)
        split(substr($0, RSTART + 1, RLENGTH - 1), p, ",")
        if (p[1] >= 200 && p[2] >= 200 && p[3] >= 215) ++n
      }
      END { print n }'
  }
  # One after the other: the zone gives the spawn points in arrival order.
  window_a=
  window_b=
  start_city ada 1003
  pid_a=$!
  log_in ada Ada ada-offline-1 "$pid_a" && window_a=$new_window
  # hold_up_until WHO WINDOW TEST: Up held in WINDOW until TEST (on WHO's
  # world position "x y z") holds, at most capture_limit seconds.
  hold_up_until() {
    local who=$1 win=$2 test=$3 end=$((SECONDS + capture_limit)) x y z
    raise "$win"
    xdotool keydown Up
    while [ "$SECONDS" -lt "$end" ]; do
      read -r x y z <<<"$(sed -n 's/^world //p' "$out/$who/state")"
      [ -n "${z:-}" ] && "$test" "$x" "$z" && break
      sleep 0.1
    done
    xdotool keyup Up
    # Stopped once two readings a few ticks apart agree.
    end=$((SECONDS + capture_limit))
    while [ "$SECONDS" -lt "$end" ]; do
      a=$(sed -n 's/^world //p' "$out/$who/state")
      sleep 0.3
      [ "$a" = "$(sed -n 's/^world //p' "$out/$who/state")" ] && break
    done
  }
  ahead_700() { awk -v z="$2" 'BEGIN { exit !(z >= 700) }'; }
  # Before Bea arrives, Ada puts on the green shirt and walks ahead, up the
  # city past Bea's spawn point, where Bea's camera will see her: the late
  # arrival is told both by the zone.
  ax0= az0=
  if wait_in "$out/ada/spawned" "$pid_a"; then
    read -r ax0 ay0 az0 <<<"$(sed -n 's/^world //p' "$out/ada/state")"
    # Ada's own label before she dresses, in the colour it keeps after.
    end=$((SECONDS + capture_limit))
    until [ -z "$window_a" ] || [ "$SECONDS" -ge "$end" ]; do
      read -r lx ly <<<"$(sed -n 's/^selflabel //p' "$out/ada/state")"
      capture_window "$window_a" pair-undressed && [ -n "${ly:-}" ] &&
        [ "$(count_bright pair-undressed "$lx" "$ly")" -ge 8 ] && break
      sleep 0.2
    done
    label_shown pair-undressed ada selflabel "Ada's own avatar, undressed,"
    touch "$out/ada/dress"
    wait_in "$out/ada/dressed" "$pid_a" || problem "Ada's script did not dress her"
    hold_up_until ada "$window_a" ahead_700
    echo "Ada walked to $(sed -n 's/^world //p' "$out/ada/state")" >>"$out/readings.txt"
  fi
  start_city bea 1001
  pid_b=$!
  log_in bea Bea bea-offline-2 "$pid_b" && window_b=$new_window
  # The marker colour of another player: yellow.
  # Red and green both well above blue, and near each other (not an orange).
  yellow_at() {
    local r g b
    IFS=, read -r r g b <<<"$1"
    [ -n "$b" ] && [ "$r" -ge 96 ] && [ "$r" -ge $((b + 64)) ] && [ "$g" -ge $((b + 64)) ] &&
      [ $((g * 10)) -ge $((r * 7)) ] && [ $((r * 10)) -ge $((g * 7)) ]
  }
  green_at() { leads "$1" green; }
  # An undressed avatar's shirt, the same blue in every window.
  blue_at() { leads "$1" blue; }
  # capture_pair_until WHO SHOT TEST WHAT: captures WHO's window until the
  # other one's shirt point there passes the colour test.
  capture_pair_until() {
    local who=$1 shot=$2 test=$3 what=$4 end=$((SECONDS + capture_limit)) x y seen= win
    if [ "$who" = ada ]; then win=$window_a; else win=$window_b; fi
    while :; do
      read -r x y <<<"$(sed -n 's/^othershirt //p' "$out/$who/state" 2>/dev/null)"
      if [ -n "${x:-}" ] && [ "$x" -ge 0 ] && [ "$x" -lt "$width" ] && [ "$y" -ge 0 ] && [ "$y" -lt "$height" ] &&
        capture_window "$win" "$shot"; then
        seen=$(pixel "$shot" "$x" "$y")
        "$test" "$seen" && break
      fi
      if [ "$SECONDS" -ge "$end" ]; then
        problem "timed out after $capture_limit s waiting for the other's $what shirt in $who's window at ${x:-?},${y:-?}; last seen (${seen:-no capture})"
        return 1
      fi
      sleep 0.2
    done
    echo "$shot the other's shirt in $who's window at $x,$y: ($seen)" >>"$out/readings.txt"
  }
  capture_ada_until() { capture_pair_until ada "$@"; }
  capture_ada_until_blue() { capture_ada_until "$1" blue_at blue; }
  if wait_in "$out/ada/spawned" "$pid_a" && wait_in "$out/bea/spawned" "$pid_b"; then
    [ -n "$window_a" ] && [ -n "$window_b" ] || fail "xdotool finds no window of the clients ($window_a, $window_b)"
    # Bea's avatar reaches Ada's level where the zone put it.
    end=$((SECONDS + capture_limit))
    until grep -q '^other ' "$out/ada/state" 2>/dev/null || [ "$SECONDS" -ge "$end" ]; do sleep 0.1; done
    sed 's/^/ada before: /' "$out/ada/state" >>"$out/readings.txt"
    read -r bx0 by0 bz0 <<<"$(sed -n 's/^other //p' "$out/ada/state")"
    [ "${bx0:-}" = 300.0 ] && [ "${bz0:-}" = 200.0 ] ||
      problem "Bea's avatar stands at (${bx0:-?} ${bz0:-?}) in Ada's level, not at her spawn point (300 200)"
    # Each where the zone put her (Ada before she walked).
    read -r wx0 wy0 wz0 <<<"$(sed -n 's/^world //p' "$out/bea/state")"
    [ "${ax0:-}/${az0:-}" = 40.0/-100.0 ] || problem "Ada stands at (${ax0:-?} ${az0:-?}), not at the first spawn point (40 -100)"
    [ "${wx0:-}/${wz0:-}" = 300.0/200.0 ] || problem "Bea stands at (${wx0:-?} ${wz0:-?}) in her own level, not at the second spawn point (300 200)"
    grep -q "city: the zone put the avatar at 300 0 200" "$out/bea/client.log" || problem "Bea's log does not say where the zone put her"
    grep -q "city: avatar 1003 is Bea Strand" "$out/ada/client.log" || problem "Ada's city did not label Bea's avatar with her name"
    # The late arrival: Bea's window shows Ada in the green shirt she put on
    # before Bea came, where the zone told Bea she stands.
    capture_pair_until bea pair-late green_at green || true
    label_shown pair-late bea otherlabel "Ada's avatar, in Bea's window,"
    # Ada turns round with the right button held and the mouse moved 600
    # pixels (the city's 0.3 degrees a pixel): Bea stands ahead in her view.
    read -r t0 <<<"$(sed -n 's/^angle //p' "$out/ada/state")"
    raise "$window_a"
    right_drag "$window_a" 340 500 30 20 0.1
    end=$((SECONDS + capture_limit))
    turned=
    while [ "$SECONDS" -lt "$end" ]; do
      read -r t1 <<<"$(sed -n 's/^angle //p' "$out/ada/state")"
      if awk -v a="$t0" -v b="$t1" 'BEGIN { d = a - b; if (d < 0) d += 360; exit !(d >= 170 && d <= 190) }'; then
        turned=1
        break
      fi
      sleep 0.1
    done
    echo "Ada turned from $t0 to ${t1:-?} degrees" >>"$out/readings.txt"
    [ -n "$turned" ] || problem "the mouse did not turn Ada round (angle from $t0 to ${t1:-?})"
    capture_ada_until_blue pair-before || true
    # The city's sky at the window's top, not the black of no sky; the names
    # over Bea's head and Ada's own, where their heads project.
    colour_is_in() { near "$(pixel "$1" "$2" "$3")" "$4" || problem "$5: the $1 capture at $2,$3 is ($(pixel "$1" "$2" "$3")), not ($4)"; }
    colour_is_in pair-before $((width / 2)) 3 120,170,230 "the sky at the window's top"
    colour_is_in pair-before $((width - 8)) 3 120,170,230 "the sky at the window's top right"
    label_shown pair-before ada otherlabel "Bea's avatar"
    label_shown pair-before ada selflabel "Ada's own avatar"
    read -r sx0 sy0 <<<"$(sed -n 's/^othershirt //p' "$out/ada/state")"
    raise "$window_b"
    xdotool keydown Up
    # Ada's window on top for the captures, Bea's keeping the keys.
    xdotool windowraise "$window_a" 2>/dev/null || true
    top_window=$window_a
    sleep 0.5
    end=$((SECONDS + capture_limit))
    moved=
    walk=0
    while [ "$SECONDS" -lt "$end" ]; do
      read -r bx1 by1 bz1 <<<"$(sed -n 's/^other //p' "$out/ada/state")"
      if awk -v a="$bz0" -v b="${bz1:-0}" 'BEGIN { exit !(b - a >= 300) }'; then moved=1; break; fi
      # Drawn all the way (the point the engine's positions project to).
      sleep 0.5
      walk=$((walk + 1))
      read -r wx wy <<<"$(sed -n 's/^othershirt //p' "$out/ada/state")"
      if [ -n "${wx:-}" ] && [ "$wx" -ge 0 ] && [ "$wx" -lt "$width" ] && [ "$wy" -ge 0 ] && [ "$wy" -lt "$height" ] &&
        capture_window "$window_a" "pair-walk-$walk"; then
        seen=$(pixel "pair-walk-$walk" "$wx" "$wy")
        echo "pair-walk-$walk Bea's shirt at $wx,$wy: ($seen); $(sed -n 's/^other //p' "$out/ada/state")" >>"$out/readings.txt"
        # A step of the walk may land between the reading and the frame: the
        # shirt is about 20 pixels across, the step a few.
        blue_at "$seen" || blue_at "$(pixel "pair-walk-$walk" "$wx" $((wy + 4)))" ||
          problem "Bea's walking avatar is not drawn in Ada's window at $wx,$wy (capture $walk: $seen)"
      fi
    done
    xdotool keyup Up
    [ -n "$moved" ] ||
      problem "timed out after $capture_limit s waiting for Bea's walk of 300 units to reach Ada's level (z from $bz0 to ${bz1:-?})"
    sed 's/^/ada after: /' "$out/ada/state" >>"$out/readings.txt"
    sed 's/^/bea after: /' "$out/bea/state" >>"$out/readings.txt"
    capture_ada_until_blue pair-after || true
    read -r sx1 sy1 <<<"$(sed -n 's/^othershirt //p' "$out/ada/state")"
    [ -n "${sy1:-}" ] && [ "$((sx1 - sx0))$((sy1 - sy0))" != 00 ] ||
      problem "Bea's avatar did not move on Ada's screen (${sx0:-?},${sy0:-?} then ${sx1:-?},${sy1:-?})"
    # Bea dresses: Ada sees the green shirt on her.
    touch "$out/bea/dress"
    wait_in "$out/bea/dressed" "$pid_b" || problem "Bea's script did not dress her"
    capture_ada_until pair-dressed green_at green || true
    grep -q "Inventory: another player wears item 70022" "$out/ada/client.log" ||
      problem "Ada's log does not show Bea's item change"
    # "Map" clicked in Ada's window: her minimap tracks Bea, whose marker is
    # drawn in its colour where the map puts it, moved by the wheel over the
    # map zooming in.
    read -r cx cy cw ch <<<"$(sed -n 's/^mapbutton //p' "$out/ada/state")"
    if [ -n "${ch:-}" ]; then
      window=$window_a
      raise "$window_a"
      click_at $((cx + cw / 2)) $((cy + ch / 2))
    else
      problem "Ada's window shows no \"Map\" button"
    fi
    end=$((SECONDS + capture_limit))
    until grep -q '^othermarker .* true$' "$out/ada/state" 2>/dev/null || [ "$SECONDS" -ge "$end" ]; do sleep 0.1; done
    read -r mx my mw mh mshown <<<"$(sed -n 's/^othermarker //p' "$out/ada/state")"
    if [ "${mshown:-}" = true ]; then
      marker_at() { read -r mx my mw mh mshown <<<"$(sed -n 's/^othermarker //p' "$out/ada/state")"; echo "$((mx + mw / 2)) $((my + mh / 2))"; }
      # Bea may still be carried on by her last moves: the marker is read
      # once Ada sees her where she stands and the map has placed her there.
      end=$((SECONDS + capture_limit))
      last=
      while :; do
        here=$(sed -n 's/^world //p' "$out/bea/state")
        seen_at=$(sed -n 's/^other //p' "$out/ada/state")
        now="$(sed -n 's/^othermarker //p' "$out/ada/state")"
        [ -n "$here" ] && [ "$here" = "$seen_at" ] && [ "$now" = "$last" ] && break
        [ "$SECONDS" -lt "$end" ] || { problem "Bea did not come to rest on Ada's screen and minimap (at ${here:-?}, seen at ${seen_at:-?})"; break; }
        [ -n "$here" ] && [ "$here" = "$seen_at" ] && last=$now
        sleep 0.5
      done
      end=$((SECONDS + capture_limit))
      seen=
      while :; do
        read -r cx cy <<<"$(marker_at)"
        capture_window "$window_a" pair-map && seen=$(pixel pair-map "$cx" "$cy") && yellow_at "$seen" && break
        [ "$SECONDS" -lt "$end" ] || { problem "Bea's marker is not drawn on Ada's minimap at $cx,$cy (last seen ${seen:-no capture})"; break; }
        sleep 0.2
      done
      echo "pair-map Bea's marker at $cx,$cy: ($seen); $(grep '^mapzoom' "$out/ada/state")" >>"$out/readings.txt"
      read -r zx zy zw zh <<<"$(sed -n 's/^mapframe //p' "$out/ada/state")"
      read -r cx0 cy0 <<<"$(marker_at)"
      read -r ox oy ow oh _ <<<"$(sed -n 's/^selfmarker //p' "$out/ada/state")"
      [ -n "${oh:-}" ] || problem "Ada's minimap shows no marker of her own"
      ox=$((${ox:-0} + ${ow:-0} / 2)) oy=$((${oy:-0} + ${oh:-0} / 2))
      raise "$window_a"
      xdotool mousemove --window "$window_a" $((zx + zw / 2 - 6)) $((zy + 40))
      sleep 0.3
      xdotool mousemove --window "$window_a" $((zx + zw / 2)) $((zy + 46))
      sleep 0.3
      xdotool click 4
      end=$((SECONDS + capture_limit))
      until grep -q '^mapzoom 2' "$out/ada/state" || [ "$SECONDS" -ge "$end" ]; do sleep 0.1; done
      grep -q '^mapzoom 2' "$out/ada/state" || problem "the wheel over Ada's map did not zoom it to 2 ($(grep '^mapzoom' "$out/ada/state"))"
      # Zoomed in, the map follows Ada: Bea's marker stands twice as far
      # from the map's middle as it stood from Ada's own marker; beyond the
      # map's edge it is hidden. The map is bound again after the zoom, so
      # the marker is awaited where it belongs (a pixel or two of rounding).
      dx=$((2 * (cx0 - ox))) dy=$((2 * (cy0 - oy)))
      ex=$((zx + zw / 2 + dx)) ey=$((zy + zh / 2 + dy))
      off=
      if [ "${dx#-}" -gt $((zw / 2)) ] || [ "${dy#-}" -gt $((zh / 2)) ]; then off=1; fi
      end=$((SECONDS + capture_limit))
      while :; do
        read -r cx1 cy1 <<<"$(marker_at)"
        read -r _ _ _ _ mshown <<<"$(sed -n 's/^othermarker //p' "$out/ada/state")"
        if [ -n "$off" ]; then
          [ "$mshown" = false ] && break
        else
          ddx=$((cx1 - ex)) ddy=$((cy1 - ey))
          [ "$mshown" = true ] && [ "${ddx#-}" -le 3 ] && [ "${ddy#-}" -le 3 ] && break
        fi
        [ "$SECONDS" -lt "$end" ] || break
        sleep 0.2
      done
      echo "pair-map zoomed: Bea's marker from $cx0,$cy0 (Ada's own at $ox,$oy) to $cx1,$cy1, shown $mshown, expected ${off:+hidden}${off:-at $ex,$ey}" >>"$out/readings.txt"
      if [ -n "$off" ]; then
        [ "$mshown" = false ] ||
          problem "Bea's marker, off Ada's minimap zoomed in ($dx,$dy from its middle), is still shown at $cx1,$cy1"
      elif [ "$mshown" != true ] || [ "${ddx#-}" -gt 3 ] || [ "${ddy#-}" -gt 3 ]; then
        problem "Bea's marker on Ada's minimap zoomed in is at $cx1,$cy1 (shown $mshown), not at $ex,$ey (twice its offset $((cx0 - ox)),$((cy0 - oy)) from Ada's own marker)"
      fi
    else
      problem "Ada's minimap shows no marker for Bea ($(grep '^othermarker' "$out/ada/state" || echo none); $(grep 'no marker\|Invalid Root' "$out/ada/client.log" | head -2))"
    fi
    # "New mission" in Ada's window: read, it says there is no other
    # mission beside the quest, and the HUD's column does not move.
    read -r nx ny nw nh ncollapsed <<<"$(sed -n 's/^notice //p' "$out/ada/state")"
    q0=$(sed -n 's/^quest //p' "$out/ada/state") b0=$(sed -n 's/^bag //p' "$out/ada/state")
    if [ "${ncollapsed:-}" = false ]; then
      raise "$window_a"
      xdotool mousemove --window "$window_a" $((nx + nw / 2)) $((ny + nh / 2))
      sleep 0.3
      xdotool click 1
      end=$((SECONDS + capture_limit))
      until grep -q '^questtext .*(no other mission)' "$out/ada/state" || [ "$SECONDS" -ge "$end" ]; do sleep 0.1; done
      sleep 0.3
      echo "mission: $(grep '^notice\|^quest\|^bag' "$out/ada/state" | tr '\n' ';') before quest $q0 bag $b0" >>"$out/readings.txt"
      grep -q '^questtext .*(no other mission)' "$out/ada/state" ||
        problem "a click on \"New mission\" in Ada's window told her nothing ($(grep '^questtext' "$out/ada/state"))"
      [ "$(sed -n 's/^quest //p' "$out/ada/state")/$(sed -n 's/^bag //p' "$out/ada/state")" = "$q0/$b0" ] ||
        problem "a click on \"New mission\" moved the HUD (quest $q0 to $(sed -n 's/^quest //p' "$out/ada/state"), bag $b0 to $(sed -n 's/^bag //p' "$out/ada/state"))"
    else
      echo "mission: Ada's window shows no \"New mission\" (${ncollapsed:-no notice})" >>"$out/readings.txt"
    fi
  else
    problem "the clients never spawned (see $out/ada/client.log, $out/bea/client.log)"
  fi
  for who in ada bea; do
    [ -f "$out/$who/script-error" ] && problem "$who's start script failed: $(cat "$out/$who/script-error")"
    touch "$out/$who/quit"
  done
  for p in $pid_a $pid_b; do
    status=0
    wait "$p" || status=$?
    [ "$status" -eq 0 ] || problem "a client exited with $status, not 0"
  done
  pid_a=
  pid_b=
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=
  ;;
unreachable)
  cat >"$out/check.lua" <<EOF
dofile("$out/common.lua")
local submitted = false
Check.Run(function(ticks)
  local status = GUI.MainMenu and GUI.MainMenu:Find("loginStatus")
  if not (status and Menus:IsMenuOpened("MainMenu")) then return end
  if not submitted then
    submitted = true
    GUI.MainMenu:Find("loginAccount"):SetEditText("Ada")
    GUI.MainMenu:Find("loginPassword"):SetEditText("not-a-password")
    LoginScreen.Submit()
    return
  end
  local text = status:GetText()
  if text ~= "" and not text:find("^Logging in") and not Check.Has("status") then
    Check.Write("status", text)
  end
end)
EOF
  # A port nothing listens on: one the system gave out and took back.
  closed=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
  for row in "127.0.0.1 $closed a closed port" "nowhere.invalid 4000 a name that does not resolve"; do
    read -r host port what <<<"$row"
    printf '[Server]\nName = %s\nPort = %s\n' "$host" "$port" >"$out/unreachable.cfg"
    rm -f "$out/status" "$out/quit"
    start_client "$out/check.lua" "--overridecfg=$out/unreachable.cfg"
    if wait_for status 120; then
      echo "login against $what ($host:$port): \"$(cat "$out/status")\"" >>"$out/readings.txt"
      [ "$(cat "$out/status")" = "The server cannot be reached ($host:$port)" ] ||
        problem "a login against $what says \"$(cat "$out/status")\""
    else
      problem "a login against $what said nothing on the login screen"
    fi
    stop_client
    cp "$out/client.log" "$out/client-$host.log"
  done
  ;;
nolevel)
  cat >"$out/check.lua" <<EOF
dofile("$out/common.lua")
Check.Run(function(ticks)
  local status = GUI.MainMenu and GUI.MainMenu:Find("loginStatus")
  if status and Menus:IsMenuOpened("MainMenu") and status:GetText() ~= "" and not Check.Has("menu") then
    local inMenu = GameEngine:GetCurrentState() == GameEngine.States.Menu
    Check.Write("menu", "status " .. status:GetText() .. "\\nstate " .. (inMenu and "menu" or "other") .. "\\n")
  end
end)
EOF
  start_client "$out/check.lua" --nomenu --firstlevel=Nope
  if wait_for menu 120; then
    sed 's/^/after --firstlevel=Nope: /' "$out/menu" >>"$out/readings.txt"
    [ "$(read_rect menu status)" = 'The level "Nope" could not be loaded' ] ||
      problem "the login screen says \"$(read_rect menu status)\""
    [ "$(read_rect menu state)" = menu ] || problem "the engine is not in its menu state"
  else
    problem "the login screen did not come back after the missing level"
  fi
  stop_client
  grep -q "The level 'Nope' could not be loaded: back to the menu" "$out/client.log" ||
    problem "the log does not say the level was missing"
  ;;
quickclick)
  # As ./run.sh starts it. The script keeps the fields filled (a refused
  # login empties the password and focuses it, as a player retypes), and
  # writes the button's rectangle and whether a login is running.
  cat >"$out/check.lua" <<EOF
dofile("$out/common.lua")
Check.Run(function(ticks)
  local root = GUI.MainMenu
  if not (Check.Menu() and Menus:IsMenuOpened("MainMenu")) then return end
  local account, password = root:Find("loginAccount"), root:Find("loginPassword")
  if password:GetEditText() == "" and not LoginScreen.busy then
    account:SetEditText("Ada")
    password:SetEditText("not-her-password")
    root:UpdateFocus(password)
  end
  Check.Write("widgets", Check.LoginRects() .. "ready " .. tostring(not LoginScreen.busy and password:IsFocused()) ..
              "\ntick " .. ticks .. "\n")
end)
EOF
  starts=${Brisk_QUICKCLICK_STARTS:-3}
  clicks=${Brisk_QUICKCLICK_CLICKS:-6}
  started_total=0
  for ((start = 1; start <= starts; ++start)); do
    rm -f "$out/widgets" "$out/quit" "$out/script-error"
    rm -rf "$out/home" "$out/run"
    mkdir -p "$out/home"
    start_run_sh
    if ! wait_for widgets; then
      problem "start $start: the login screen never came up"
      stop_client
      continue
    fi
    capture_until "quick-$start" "the login button" is_near "$button" rect_point widgets loginButton 3 3 || true
    find_window || { stop_client; continue; }
    started=0
    for ((n = 1; n <= clicks; ++n)); do
      # The last login refused, then a reading written after it: a click
      # while a login runs is refused by the screen itself.
      for ((i = 0; i < capture_limit * 10; ++i)); do
        [ "$(grep -c "LoginScreen: The account name or the password is wrong" "$out/client.log" || true)" -ge "$started" ] &&
          break
        sleep 0.1
      done
      after=$(read_rect widgets tick)
      for ((i = 0; i < capture_limit * 10; ++i)); do
        [ "$(read_rect widgets tick)" -gt "${after:-0}" ] && [ "$(read_rect widgets ready)" = true ] && break
        sleep 0.1
      done
      [ "$(read_rect widgets ready)" = true ] || { problem "start $start: the login screen never got ready for click $n"; break; }
      read -r bx by bw bh <<<"$(read_rect widgets loginButton)"
      before=$(grep -c "LoginScreen: Logging in as" "$out/client.log" || true)
      # A little off the last point each time, as a hand lands.
      xdotool mousemove --window "$window" $((bx + bw / 2 + n % 5 - 2)) $((by + bh / 2)) click 1
      seen=
      for ((i = 0; i < 50; ++i)); do
        [ "$(grep -c "LoginScreen: Logging in as" "$out/client.log" || true)" -gt "$before" ] && { seen=1; break; }
        sleep 0.1
      done
      [ -n "$seen" ] && started=$((started + 1))
    done
    echo "start $start: $started of $clicks quick clicks on \"Log in\" started a login" >>"$out/readings.txt"
    [ "$started" -eq "$clicks" ] || problem "start $start: only $started of $clicks quick clicks on \"Log in\" started a login"
    started_total=$((started_total + started))
    stop_client
  done
  echo "quick clicks: $started_total of $((starts * clicks)) started a login" >>"$out/readings.txt"
  ;;
memory | idle)
  # Both on the idle menu screen.
  cat >"$out/check.lua" <<EOF
dofile("$out/common.lua")
Check.Run(function(ticks)
  if Check.Menu() and not Check.Has("menu") then Check.Write("menu", "") end
end)
EOF
  start_client "$out/check.lua"
  # CPU time (user and system clock ticks) of a process or thread.
  ticks() { sed 's/.*) //' "$1" | awk '{print $12 + $13}'; }
  hz=$(getconf CLK_TCK)
  if ! wait_for menu; then
    problem "the menu screen never came up"
  elif [ "$check" = memory ]; then
    rss() { awk '/^VmRSS/ {print $2}' "/proc/$pid/status"; }
    sleep 10
    rss10=$(rss)
    cpu10=$(ticks "/proc/$pid/stat")
    sleep 50
    rss60=$(rss)
    cpu60=$(ticks "/proc/$pid/stat")
    echo "resident size: ${rss10} kB after 10 s, ${rss60} kB after 60 s" >>"$out/readings.txt"
    echo "CPU from 10 s to 60 s: $(((cpu60 - cpu10) * 1000 / (50 * hz))) per mille of a core" >>"$out/readings.txt"
    growth=$((rss60 - rss10))
    # Only growth is a leak: a machine short of memory takes resident pages
    # back, and the size then falls.
    [ "$growth" -le 2048 ] || problem "the resident size grew by $growth kB from 10 s to 60 s"
  else
    # CPU time, not wall time: a loaded machine delays the client's frames
    # but gives them no more work (the loop never runs above its rate). The
    # last loads of the start-up and the frames that find the picture
    # repeated come first.
    sleep 3
    declare -A before
    for task in /proc/$pid/task/*; do before[${task##*/}]=$(ticks "$task/stat"); done
    total0=$(ticks "/proc/$pid/stat")
    span=${Brisk_IDLE_SECONDS:-5}
    sleep "$span"
    total5=$(ticks "/proc/$pid/stat")
    used=$(((total5 - total0) * 1000 / (span * hz)))
    threads=
    count=0
    declare -A named
    for task in /proc/$pid/task/*; do
      id=${task##*/}
      comm=$(tr -d ' ' <"$task/comm")
      count=$((count + 1))
      named[$comm]=$((${named[$comm]:-0} + 1))
      spent=$(($(ticks "$task/stat") - ${before[$id]:-0}))
      [ "$spent" -gt 0 ] && threads+=" $comm/$id=$((spent * 1000 / (span * hz)))"
    done
    all=
    for comm in "${!named[@]}"; do all+=" $comm x${named[$comm]}"; done
    echo "idle CPU over $span s of the menu (SDL driver ${SDL_VIDEODRIVER:-x11}): $used per mille of a core;" \
      "per thread (per mille):$threads; $count threads:$all" >>"$out/readings.txt"
    [ "$used" -lt 100 ] || problem "the idle client took $used per mille of a core (limit 100):$threads"
  fi
  stop_client
  ;;
esac
finish
