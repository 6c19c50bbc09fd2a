#!/bin/sh
# Runs a ball sport's sample match from deliverable/ and checks its lines:
#   sample-match-check.sh <client> <deliverable dir> <module> <pass phrase>
set -u
client=$1 data=$2 module=$3 passphrase=$4
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$data" || exit 1
HOME="$out" XDG_RUNTIME_DIR="$out" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null \
  Brisk_START_GAME="$module" timeout 280 "$client" "--passphrase=$passphrase" --nomenu >"$out/log" 2>&1
status=$?
failed=0
# The script names each event it waits for; a run that never got it says so.
grep -o "sample: timed out waiting for .*" "$out/log" | sed "s/^sample:/$module:/"
if [ "$status" -eq 124 ]; then
  waited=$(grep -o "sample: waiting for .*" "$out/log" | tail -1 | sed 's/^sample: waiting for //')
  echo "$module: timed out after 280 s waiting for ${waited:-the client to run its sample script}"
fi
for line in "sample: StartMatchOnline 7 3" "sample: IsPrimaryClient false" "sample: agents 5" \
    "sample: ghost replayed master event" "sample: referee got OnBallRebound" "sample: done"; do
  grep -q "$line" "$out/log" || { echo "$module: no \"$line\""; failed=1; }
done
case "$module" in
  Golara) sportline="sample: ghost landed" ;;
  *) sportline="sample: basket entered" ;;
esac
grep -q "$sportline" "$out/log" || { echo "$module: no \"$sportline\""; failed=1; }
case "$module" in
  Golara) timingline="sample: intercept can interact true" ;;
  *) timingline="sample: jump found true" ;;
esac
grep -q "$timingline" "$out/log" || { echo "$module: no \"$timingline\""; failed=1; }
# The agent names in each sport's own order.
case "$module" in
  Golara) dictionaryline="sample: dictionary 1 Mmax_A" ;;
  Hoopra) dictionaryline="sample: dictionary 3 Mmax_A" ;;
  *) dictionaryline="" ;;
esac
[ -z "$dictionaryline" ] || grep -q "$dictionaryline" "$out/log" || { echo "$module: no \"$dictionaryline\""; failed=1; }
# Soccer's ball element: held, then passed under a trajectory arrow.
if [ "$module" = Golara ]; then
  for line in "sample: ball follows holder" "sample: arrow drawn"; do
    grep -q "$line" "$out/log" || { echo "$module: no \"$line\""; failed=1; }
  done
fi
# Game time moved on every frame of the match, never back.
grep -Eq "sample: game time advanced on [1-9][0-9]* frames, 0 backwards" "$out/log" ||
  { echo "$module: game time did not advance every frame"; failed=1; }
[ "$status" -eq 0 ] || { echo "$module: exit status $status"; failed=1; }
[ "$failed" -eq 0 ] || tail -40 "$out/log"
exit "$failed"
