#!/usr/bin/env bash
# tools/sport-sample-check.sh BUILD_DIR CHECK SPORT
# Runs a sport sample (SPORT: Racqel, Golara, Hoopra, Alpena, Sledra or
# Strida) the way the README runs it, through ./run.sh and its stand-in, and
# checks how it starts and how it ends. CHECK is one of:
#   errors  headless (SDL's dummy driver), --nomenu: the sample runs its
#           checks to "sample: done" (the races with the automatic driver,
#           Brisk_SAMPLE_AUTORACE=1, to "race: done"), ends by itself with 0,
#           and its log holds no ERROR line, nor a missing loading-screen hook
#   escape  (xdotool) --nomenu, in the game: Escape opens the exit question,
#           Escape again takes it back (the question leaves the menus), Escape
#           opens it again, a click on "Stay" takes it back, Escape opens it
#           once more and Return (on "Leave" again) ends the program with 0
#   city    (xdotool) started from the city: the city's start script saves
#           the session as the city does before a sport, then switches to
#           SPORT; there Escape and Return go back to the city, which knows
#           it is back from a sport, and the program then ends with 0
# Each step waits for the client's log line that shows it, at most 200 s.
# escape and city need an X display (test.sh gives them Xvfb); without one
# they skip, unless Brisk_REQUIRE_GL=1 makes that a failure. The run's log
# stays in BUILD_DIR/Testing/sport-CHECK-SPORT/client.log.
set -euo pipefail

usage() {
  echo "usage: $0 BUILD_DIR errors|escape|city Racqel|Golara|Hoopra|Alpena|Sledra|Strida" >&2
  exit 2
}
[ $# -eq 3 ] && [ -d "$1" ] || usage
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
check=$2
sport=$3
case "$check" in errors | escape | city) ;; *) usage ;; esac
case "$sport" in Racqel | Golara | Hoopra | Alpena | Sledra | Strida) ;; *) usage ;; esac
name="sport-$check-$sport"

fail() {
  echo "$name: FAIL: $*" >&2
  [ -f "$log" ] && tail -40 "$log" >&2
  exit 1
}

skip() {
  [ "${Brisk_REQUIRE_GL:-}" = 1 ] && fail "$* (Brisk_REQUIRE_GL=1)"
  echo "$name: skipped: $*"
  exit 77
}

out="$build/Testing/$name"
log="$out/client.log"
rm -rf "$out"
mkdir -p "$out/home" "$out/runtime"
chmod 700 "$out/runtime"
[ -x "$build/bin/LumenfieldPark" ] && [ -x "$build/bin/brisk-server" ] || fail "no client or stand-in in $build/bin"

if [ "$check" = errors ]; then
  export SDL_VIDEODRIVER=dummy
else
  [ -n "${DISPLAY:-}" ] || skip "no X display (DISPLAY is not set)"
  case "${SDL_VIDEODRIVER:-x11}" in dummy | offscreen) skip "SDL_VIDEODRIVER=$SDL_VIDEODRIVER has no window" ;; esac
  command -v xdotool >/dev/null || fail "xdotool is missing (tools/install-deps.sh installs it)"
fi

runner=
held=
cleanup() {
  # A key held when a step failed would stay down for the display's next user.
  [ -n "$held" ] && xdotool keyup "$held" 2>/dev/null || true
  # The run's own process group: run.sh, the client and the stand-in.
  if [ -n "$runner" ] && kill -0 "$runner" 2>/dev/null; then
    kill -- "-$runner" 2>/dev/null || true
  fi
  # A run stopped before its end leaves the stand-in to us; a pid whose
  # process ended may have been reused, so only a stand-in is stopped.
  if [ -f "$out/run/brisk-server.pid" ]; then
    local pid
    pid=$(cat "$out/run/brisk-server.pid")
    [ "$(ps -o comm= -p "$pid" 2>/dev/null)" = brisk-server ] && kill "$pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

# ./run.sh on the built tree, the client's home in $out; its output in $log.
# It leads a process group of its own, which a failed step stops whole.
start_run() {
  (
    cd "$top"
    exec setsid env HOME="$out/home" XDG_RUNTIME_DIR="$out/runtime" XDG_CONFIG_HOME="$out/home/.config" \
      XDG_DATA_HOME="$out/home/.local/share" SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null \
      LUMEN_RUN_NO_BUILD=1 LUMEN_BUILD_DIR="$build" LUMEN_RUN_DIR="$out/run" "$@"
  ) >"$log" 2>&1 &
  runner=$!
}

# The run's exit status once it ended by itself (at most $1 s).
status=
wait_end() {
  local limit=$(($1 * 10)) i
  for ((i = 0; i < limit; ++i)); do
    kill -0 "$runner" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$runner" 2>/dev/null && fail "still running after $1 s"
  status=0
  wait "$runner" || status=$?
  runner=
}

# Lines of the log holding the text.
count() {
  if [ -f "$log" ]; then grep -cF -- "$1" "$log" || true; else echo 0; fi
}

# Waits until the log holds the text N times (1 by default), at most 200 s.
wait_line() {
  local text=$1 times=${2:-1} i
  for ((i = 0; i < 2000; ++i)); do
    [ "$(count "$text")" -ge "$times" ] && return 0
    kill -0 "$runner" 2>/dev/null || break
    sleep 0.1
  done
  [ "$(count "$text")" -ge "$times" ] || fail "no \"$text\" (x$times) in the log"
}

if [ "$check" = errors ]; then
  start_run env Brisk_START_GAME="$sport" Brisk_SAMPLE_AUTORACE=1 ./run.sh --nomenu
  wait_end 280
  [ "$status" = 0 ] || fail "exit status $status"
  grep -qF "sample: done" "$log" || fail "the sample's checks did not run to \"sample: done\""
  case "$sport" in Alpena | Sledra | Strida)
    grep -qF "race: done" "$log" || fail "the race did not run to \"race: done\"" ;;
  esac
  errors=$(grep -F "[ERROR " "$log" || true)
  if [ -n "$errors" ]; then
    echo "$name: FAIL: $(printf '%s\n' "$errors" | wc -l) ERROR line(s):" >&2
    printf '%s\n' "$errors" | head -60 >&2
    exit 1
  fi
  # The loading screens' hooks come with the sample (Scripts/LoadingScreenHooks.lua).
  missing=$(grep -F "in LoadingScreen table" "$log" || true)
  [ -z "$missing" ] || fail "a loading screen's hook is missing: $(printf '%s\n' "$missing" | head -1)"
  echo "$name: ok, no ERROR line"
  exit 0
fi

# The start script, run as each module starts: in the city (its engine saves
# sessions), once its screen is up, the way to the sport, or the end once
# back; in the sport a log line once its game (or, started from the city,
# its menu) is up and takes the keys.
cat >"$out/check.lua" <<EOF
-- A check that looks at the window ends the run itself.
SampleHoldExit = true
local city = GameEngine.SaveSessionInfo ~= nil
local function Up()
  local states, current = GameEngine.States, GameEngine:GetCurrentState()
  return current == states.Game or ((city or "$check" == "city") and current == states.Menu)
end
-- Where "Stay" is in the window, once in each opening of the question,
-- when two looks in a row found it at the same place (laid out).
local seen, said = nil, false
local function WatchQuestion()
  local open = Menus and Menus.IsMenuOpened and Menus:IsMenuOpened("ConfirmExit") or false
  local stay = open and GUI and GUI.ConfirmExit and GUI.ConfirmExit:Find("exitStay")
  local at = stay and string.format("%d %d", stay:GlobalPositionX() + math.floor(stay:GetWidth() / 2),
                                    stay:GlobalPositionY() + math.floor(stay:GetHeight() / 2))
  if not at then
    said = false
  elseif at == seen and not said then
    print("check: stay at " .. at)
    said = true
  end
  seen = at
  GameEngine.RealTime:AddLuaCallback(WatchQuestion, 50)
end
local function Tick()
  if not Up() then
    GameEngine.RealTime:AddLuaCallback(Tick, 100)
  elseif not city then
    print("check: playing")
    WatchQuestion()
  elseif GameEngine:IsBackFromSport() then
    print("check: back in the city")
    StartGame("Exit")
  else
    GameEngine:SaveSessionInfo({screenToGo = 0, levelName = "City", avatarId = 0})
    print("check: to the sport")
    StartGame("$sport")
  end
end
GameEngine.RealTime:AddLuaCallback(Tick, 100)
EOF

# A key of the focused window held down until the log shows what it did
# (a slow frame cannot miss it), then released.
press_until() {
  local key=$1
  shift
  held=$key
  xdotool keydown "$key"
  wait_line "$@"
  xdotool keyup "$key"
  held=
}

window_title=$(sed -n 's/^TitleBar *= *"\{0,1\}\([^"]*\)"\{0,1\} *$/\1/p' "$top/deliverable/$sport/brisk.cfg" | head -1)
[ -n "$window_title" ] || fail "no [General] TitleBar in deliverable/$sport/brisk.cfg"
focus_window() {
  local window
  window=$(xdotool search --name "^$window_title" | head -1)
  [ -n "$window" ] || fail "xdotool finds no window named $window_title"
  # Without a window manager nothing else gives it the keyboard focus.
  xdotool windowfocus --sync "$window" || fail "xdotool cannot focus the window"
}

window_options=(--window --width 640 --height 480 "--run-script-at-start=$out/check.lua")
if [ "$check" = escape ]; then
  start_run env LIBGL_ALWAYS_SOFTWARE="${LIBGL_ALWAYS_SOFTWARE:-1}" Brisk_START_GAME="$sport" \
    ./run.sh --nomenu "${window_options[@]}"
  wait_line "check: playing"
  focus_window
  press_until Escape "exit: asked"
  press_until Escape "exit: stayed"
  grep -qF 'Popping "ConfirmExit" from root stack' "$log" || fail "the question stayed in the menus"
  press_until Escape "exit: asked" 2
  # "Stay" clicked: the question shown again gives "Leave" the keyboard
  # again, not the button clicked last.
  # The place said in this opening, after its "asked".
  stay_place() {
    awk '/exit: asked/ { n++ } n >= 2 && /check: stay at/ { sub(/.*check: stay at /, ""); print; exit }' "$log"
  }
  for ((i = 0; i < 2000 && $(stay_place | wc -l) == 0; ++i)); do sleep 0.1; done
  read -r stay_x stay_y < <(stay_place)
  [ -n "${stay_y:-}" ] || fail "the check's script did not say where \"Stay\" is"
  window=$(xdotool search --name "^$window_title" | head -1)
  for ((try = 0; try < 20 && $(count "exit: stayed") < 2; ++try)); do
    xdotool mousemove --window "$window" "$stay_x" "$stay_y" mousedown 1
    sleep 0.2
    xdotool mouseup 1
    for ((i = 0; i < 30 && $(count "exit: stayed") < 2; ++i)); do sleep 0.1; done
  done
  [ "$(count "exit: stayed")" -ge 2 ] || fail "a click on \"Stay\" at $stay_x,$stay_y did not take the question back"
  xdotool mousemove --window "$window" 5 5
  press_until Escape "exit: asked" 3
  press_until Return "exit: leaving the program"
  wait_end 60
  [ "$status" = 0 ] || fail "exit status $status after Return on \"Leave\""
  echo "$name: ok, Escape asks, Escape stays, a click stays, Escape and Return end the program with 0"
else
  start_run env -u Brisk_START_GAME LIBGL_ALWAYS_SOFTWARE="${LIBGL_ALWAYS_SOFTWARE:-1}" \
    ./run.sh "${window_options[@]}"
  wait_line "check: to the sport"
  wait_line "check: playing"
  focus_window
  press_until Escape "exit: asked"
  press_until Return "exit: back to the city"
  wait_line "check: back in the city"
  wait_end 60
  [ "$status" = 0 ] || fail "exit status $status once back in the city"
  echo "$name: ok, Escape and Return went back to the city"
fi
