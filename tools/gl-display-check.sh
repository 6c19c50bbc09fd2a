#!/usr/bin/env bash
# tools/gl-display-check.sh: what tools/gl-display.sh promises the gl checks.
# With Brisk_GL_DISPLAY=own two commands at once each get an X server of
# their own at 1280x720, closed to a client without the cookie and gone once
# the command ended, and the command's exit code comes back; unset, the
# caller's DISPLAY is kept; another value is refused. Skips (77) without
# Xvfb, xauth, xwd or ImageMagick.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
wrapper=$here/gl-display.sh
for tool in Xvfb xauth xwd convert; do
  command -v "$tool" >/dev/null || { echo "gl-display-check: skipped: $tool is missing"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/gl-display-check-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
problem() {
  echo "gl-display-check: FAIL: $*" >&2
  failures=$((failures + 1))
}

# One run under the wrapper: its display, its cookie kept for later, the
# root window's size, and a peer's display once both servers are up, so that
# the two stand side by side.
cat >"$work/probe.sh" <<'EOF'
#!/usr/bin/env bash
me=$1 other=$2 work=$3
dirname "$XAUTHORITY" >"$work/$me.folder"
xwd -root -silent | convert xwd:- -format '%wx%h' info: >"$work/$me.size" 2>"$work/$me.err"
XAUTHORITY=/dev/null xwd -root -silent >/dev/null 2>&1 && echo open >"$work/$me.nocookie"
echo "$DISPLAY" >"$work/$me.display.part" && mv "$work/$me.display.part" "$work/$me.display"
for ((i = 0; i < 600; ++i)); do
  [ -f "$work/$other.display" ] && exit 3
  sleep 0.1
done
exit 4
EOF
chmod +x "$work/probe.sh"
Brisk_GL_DISPLAY=own "$wrapper" "$work/probe.sh" a b "$work" &
first=$!
Brisk_GL_DISPLAY=own "$wrapper" "$work/probe.sh" b a "$work" &
second=$!
declare -A returned
wait "$first"
returned[a]=$?
wait "$second"
returned[b]=$?
for me in a b; do
  [ "${returned[$me]}" = 3 ] ||
    problem "run $me: the wrapper returned ${returned[$me]}, not the command's 3 (or the other run's display never came)"
  size=$(cat "$work/$me.size" 2>/dev/null)
  [ "$size" = 1280x720 ] || problem "run $me: the root window is \"$size\", not 1280x720 ($(cat "$work/$me.err" 2>/dev/null))"
  [ -f "$work/$me.nocookie" ] && problem "run $me: a client without the cookie was let in"
done
display_a=$(cat "$work/a.display" 2>/dev/null)
display_b=$(cat "$work/b.display" 2>/dev/null)
[[ "$display_a" =~ ^:[0-9]+$ ]] || problem "run a had the display \"$display_a\""
[ "$display_a" != "$display_b" ] || problem "both runs had the display $display_a at once"
# Ended with its command: no server left with the run's cookie file.
for me in a b; do
  folder=$(cat "$work/$me.folder" 2>/dev/null)
  [ -n "$folder" ] || continue
  left=$(pgrep -f -x "Xvfb .*-auth $folder/auth .*")
  if [ -n "$left" ]; then
    problem "run $me: its server (pid $left) still runs after the command ended"
    kill $left
  fi
done
for me in a b; do
  folder=$(cat "$work/$me.folder" 2>/dev/null)
  [ -n "$folder" ] && [ -e "$folder" ] && problem "run $me: the wrapper left its folder $folder"
done

# Unset: the caller's display, untouched.
seen=$(env -u Brisk_GL_DISPLAY DISPLAY=:4242 "$wrapper" sh -c 'echo "$DISPLAY"')
[ "$seen" = :4242 ] || problem "without Brisk_GL_DISPLAY the command saw DISPLAY \"$seen\", not the caller's :4242"
# A value it does not know: refused, the command not run.
Brisk_GL_DISPLAY=shared "$wrapper" touch "$work/ran" 2>"$work/refused"
status=$?
[ "$status" = 2 ] && [ ! -e "$work/ran" ] && grep -q 'Brisk_GL_DISPLAY is "shared"' "$work/refused" ||
  problem "Brisk_GL_DISPLAY=shared: exit $status, $([ -e "$work/ran" ] && echo "the command ran" || echo "not run"), said \"$(cat "$work/refused")\""

[ "$failures" = 0 ] || exit 1
echo "gl-display-check: passed ($display_a and $display_b side by side)"
