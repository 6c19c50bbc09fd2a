#!/usr/bin/env bash
# tools/gl-display.sh COMMAND [ARG...]
# Every gl check runs under this (lumen_gl_test and the Gl*Test programs).
# With Brisk_GL_DISPLAY=own (test.sh sets it to run the gl checks side by
# side) COMMAND gets an X server of its own: Xvfb at 1280x720x24 on a free
# display number (-displayfd: no number guessed, no lock race), open only to
# a fresh cookie, ended with COMMAND. The checks move the pointer, press keys
# and capture the screen: two on one server would see each other's windows.
# Unset, COMMAND runs on the caller's DISPLAY, if any (xvfb-run ctest -L gl,
# one check at a time). Exits with COMMAND's code. Without Xvfb COMMAND runs
# with no display (it skips), unless Brisk_REQUIRE_GL=1 makes that a failure.
set -uo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARG...]" >&2
  exit 2
fi
case "${Brisk_GL_DISPLAY:-}" in
  "") exec "$@" ;;
  own) ;;
  *)
    echo "$0: Brisk_GL_DISPLAY is \"$Brisk_GL_DISPLAY\": \"own\" or unset" >&2
    exit 2
    ;;
esac
# A test program listing its tests draws nothing.
for arg in "$@"; do
  [ "$arg" = --gtest_list_tests ] && exec "$@"
done

no_display() {
  if [ "${Brisk_REQUIRE_GL:-}" = 1 ]; then
    echo "$0: FAIL: $1 (Brisk_REQUIRE_GL=1)" >&2
    exit 1
  fi
  echo "$0: $1; running without a display" >&2
}

dir=
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  [ -n "$dir" ] && rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

number=
if ! command -v Xvfb >/dev/null || ! command -v xauth >/dev/null; then
  no_display "Xvfb or xauth is missing (tools/install-deps.sh installs them)"
else
  dir=$(mktemp -d "${TMPDIR:-/tmp}/gl-display-XXXXXX")
  # The server takes every cookie of its file whatever display it names; a
  # client's entry names the display, known once the server has chosen it.
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  (umask 077 && : >"$dir/auth" && xauth -q -f "$dir/auth" add :0 MIT-MAGIC-COOKIE-1 "$cookie")
  mkfifo "$dir/number"
  # -noreset: a check's last client leaving (the client it started) would
  # reset the server, and the check's next xdotool call could find it closed.
  Xvfb -displayfd 3 -auth "$dir/auth" -nolisten tcp -noreset -screen 0 1280x720x24 \
    3>"$dir/number" </dev/null >"$dir/xvfb.log" 2>&1 &
  xvfb=$!
  # The number comes once the server accepts clients; its exit closes the
  # pipe unwritten. Generous: Xvfb starts in well under a second when idle.
  exec {from_xvfb}<"$dir/number"
  read -r -t 60 number <&"$from_xvfb" || number=
  exec {from_xvfb}<&-
  if [[ "$number" =~ ^[0-9]+$ ]]; then
    xauth -q -f "$dir/auth" add ":$number" MIT-MAGIC-COOKIE-1 "$cookie"
  else
    number=
    no_display "Xvfb did not start: $(tail -n 3 "$dir/xvfb.log" | tr '\n' ' ')"
  fi
fi

status=0
if [ -n "$number" ]; then
  DISPLAY=":$number" XAUTHORITY="$dir/auth" "$@" || status=$?
else
  env -u DISPLAY -u XAUTHORITY "$@" || status=$?
fi
exit "$status"
