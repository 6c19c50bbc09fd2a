#!/bin/sh
# The ball sports' AI players in situations set up for them: the sample
# match offline, every player on its master's statechart, the players placed
# by the start script (SampleMatch.starts). Each situation must lead to what
# the players are there to do, in that order in the match's log:
#   tackle  the opponent next to the holder slides in and takes the ball;
#   pass    the holder, marked, passes to its free team-mate, who receives it;
#   loose   the player nearest a loose ball on the centre spot picks it up;
#   shoot   the holder in range shoots and scores.
#   ball-play-check.sh <client> <deliverable dir> <module> <pass phrase>
set -u
client=$1 data=$2 module=$3 passphrase=$4
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$data" || exit 1

# name|SampleMatch fields|expected lines, "&" between them, in order.
case "$module" in
  Golara)
    # Team 1 attacks the goal at z 700, team 2 the one at z -300.
    situations='tackle|starts = {Mmax_A = {0, 0, 0}, Mmax_B = {0, 0, 90}, Mmax_C = {-500, 0, -250}, Mmax_D = {500, 0, 600}}|Mmax_B tackles towards&Mmax_B'"'"'s tackle takes the ball from Mmax_A
pass|tactics = {passRest = 0}, starts = {Mmax_A = {0, 0, 0}, Mmax_B = {0, 0, 160}, Mmax_C = {-350, 0, 250}, Mmax_D = {500, 0, -250}}|Mmax_A passes from&Mmax_C receives the ball
loose|looseBall = true, starts = {Mmax_A = {-500, 0, -250}, Mmax_C = {-100, 0, 200}, Mmax_B = {300, 0, 200}, Mmax_D = {500, 0, 600}}|Mmax_C takes the loose ball
shoot|starts = {Mmax_A = {0, 0, 450}, Mmax_B = {400, 0, -250}, Mmax_C = {-400, 0, 100}, Mmax_D = {500, 0, -250}}|Mmax_A shoots from&score 1 - 0: goal for team 1'
    ;;
  Hoopra)
    # Team 1 attacks the ring at x 450, team 2 the one at x -450.
    situations='tackle|starts = {Mmax_A = {-200, 0, 300}, Mmax_B = {-110, 0, 300}, Mmax_C = {-500, 0, 0}, Mmax_D = {500, 0, 600}}|Mmax_B tackles towards&Mmax_B'"'"'s tackle takes the ball from Mmax_A
pass|tactics = {passRest = 0}, starts = {Mmax_A = {-200, 0, 300}, Mmax_B = {-200, 0, 460}, Mmax_C = {100, 0, 50}, Mmax_D = {-500, 0, 600}}|Mmax_A passes from&Mmax_C receives the ball
loose|looseBall = true, starts = {Mmax_A = {-500, 0, 0}, Mmax_C = {-100, 0, 300}, Mmax_B = {300, 0, 300}, Mmax_D = {500, 0, 600}}|Mmax_C takes the loose ball
shoot|starts = {Mmax_A = {250, 0, 300}, Mmax_B = {-400, 0, 0}, Mmax_C = {-200, 0, 600}, Mmax_D = {-500, 0, 600}}|Mmax_A shoots from&score 2 - 0: basket for team 1'
    ;;
  *)
    echo "ball-play-check: unknown module $module (Golara or Hoopra)"
    exit 1
    ;;
esac

failed=0
printf '%s\n' "$situations" | {
  while IFS='|' read -r name fields expected; do
    dir="$out/$name"
    mkdir -p "$dir"
    # Eight seconds of play, then the program ends.
    cat >"$dir/start.lua" <<EOF
SampleMatch = {autoPlay = true, timeLimit = 8000, scoreLimit = 99, $fields,
  onFinished = function() StartGame("Exit") end}
EOF
    HOME="$dir" XDG_RUNTIME_DIR="$dir" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null \
      Brisk_START_GAME="$module" timeout 200 "$client" "--passphrase=$passphrase" --nomenu \
      "--run-script-at-start=$dir/start.lua" >"$dir/log" 2>&1
    status=$?
    grep -o 'match: .*' "$dir/log" >"$dir/match"
    [ "$status" -eq 124 ] && echo "$module $name: timed out after 200 s"
    # Each expected line after the one before it.
    from=0
    ok=1
    rest=$expected
    while [ -n "$rest" ]; do
      line=${rest%%&*}
      [ "$line" = "$rest" ] && rest="" || rest=${rest#*&}
      at=$(tail -n +"$((from + 1))" "$dir/match" | grep -n -F -- "$line" | head -n 1 | cut -d: -f1)
      if [ -z "$at" ]; then
        echo "$module $name: no \"match: $line\" (after line $from of the match's log):"
        sed 's/^/  /' "$dir/match" | head -n 40
        ok=0
        break
      fi
      from=$((from + at))
    done
    if ! grep -q "match: end on time" "$dir/match"; then
      echo "$module $name: the match did not end on its time (exit status $status)"
      tail -n 20 "$dir/log" | sed 's/^/  /'
      ok=0
    fi
    if [ "$ok" = 1 ]; then
      echo "$module $name: $(echo "$expected" | sed 's/&/, then /g')"
    else
      failed=1
    fi
  done
  exit "$failed"
}
