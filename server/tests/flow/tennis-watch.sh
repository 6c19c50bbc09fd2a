# The tennis flow's looks at the match (sourced by tennis-flow.sh once
# flow-common.sh is): both windows captured while the match holds its
# elements still (the match writes RUN/ROLE/state.held, the places of the
# players and the ball as drawn, projected by the court's camera, while
# RUN/ROLE/state.hold exists), the two clients' places at the same dates
# (state.positions), and the abort of a killed client.

# colour_near PNG X Y RADIUS KIND: the first pixel of colour KIND within
# RADIUS pixels of X,Y in PNG, as "(R,G,B)_at_X,Y"; nothing when none is.
# KIND: r red, b blue (team 1's player, deeper than the sky's), u a shaded
# blue (the city avatars' shirt), y yellow, g green, w white, s sky (light
# blue), k dark (a shadow). A shaded blue is not the sky's (red up to 90).
colour_near() {
  local png=$1 x=$2 y=$3 radius=$4 kind=$5 x0 y0
  x0=$((x - radius)) y0=$((y - radius))
  [ "$x0" -lt 0 ] && x0=0
  [ "$y0" -lt 0 ] && y0=0
  convert "$png" -crop "$((2 * radius + 1))x$((2 * radius + 1))+$x0+$y0" -depth 8 txt:- 2>/dev/null | awk -v k="$kind" \
    -v ox="$x0" -v oy="$y0" '
    function is(k, r, g, b) {
      if (k == "r") return r >= 64 && r >= g + 48 && r >= b + 48
      if (k == "g") return g >= 64 && g >= r + 48 && g >= b + 48
      if (k == "b") return b >= 180 && r <= 80 && b >= g + 100
      if (k == "u") return b >= 64 && b >= g + 48 && b >= r + 48 && r <= 90
      if (k == "y") return r >= 90 && g >= 75 && b + 60 <= g
      if (k == "w") return r >= 150 && g >= 150 && b >= 150
      if (k == "s") return b >= 150 && b >= r + 60 && g >= r + 20
      if (k == "k") return r <= 70 && g <= 90 && b <= 70
      return 0
    }
    /^#/ { next }
    {
      split($1, xy, /[,:]/); c = $2; gsub(/[()]/, "", c); split(c, v, ",")
      if (is(k, v[1] + 0, v[2] + 0, v[3] + 0)) { printf "(%d,%d,%d)_at_%d,%d\n", v[1], v[2], v[3], xy[1] + ox, xy[2] + oy; exit }
    }'
}

# held_value ROLE NAME: the fields after NAME in ROLE's held frame.
held_value() { sed -n "s/^$2 //p" "$run/$1/held" 2>/dev/null | head -n 1; }

declare -A window
# hold_and_capture: both matches hold their elements, both windows are
# captured (RUN/ROLE/shot.png) and the held frames kept (RUN/ROLE/held);
# false when a client did not hold within 10 s.
hold_and_capture() {
  local role i
  rm -f "$run/A/state.held" "$run/B/state.held"
  touch "$run/A/state.hold" "$run/B/state.hold"
  for ((i = 0; i < 100; i++)); do
    [ -s "$run/A/state.held" ] && [ -s "$run/B/state.held" ] && break
    sleep 0.1
  done
  if ! [ -s "$run/A/state.held" ] || ! [ -s "$run/B/state.held" ]; then
    rm -f "$run/A/state.hold" "$run/B/state.hold"
    return 1
  fi
  # A frame or two to draw what is held.
  sleep 0.3
  for role in A B; do
    cp "$run/$role/state.held" "$run/$role/held"
    xwd -silent -id "${window[$role]}" -out "$run/$role/shot.xwd" 2>/dev/null &&
      convert "xwd:$run/$role/shot.xwd" "$run/$role/shot.png" 2>/dev/null
    rm -f "$run/$role/shot.xwd"
  done
  rm -f "$run/A/state.hold" "$run/B/state.hold"
  return 0
}

# Each client looks from behind its own player: Ada's (A) is team 1's,
# player1, Bea's (B) team 2's, player2; the other is the far one.
near_of() { [ "$1" = A ] && echo player1 || echo player2; }
far_of() { [ "$1" = A ] && echo player2 || echo player1; }

# frame_ok ROLE: ROLE's held frame has the ball in the air (its shadow apart
# on screen) and its points
# inside the window, none hidden behind a player: clear of the near player's
# box on screen (about 28 pixels either side of its middle), the ball clear
# of the far player's (10 across, 26 up and down), 14 pixels or more apart.
frame_ok() {
  awk -v near="$(near_of "$1")" -v far="$(far_of "$1")" '
    $1 == "window" { W = $2; H = $3 }
    $1 == "player1" || $1 == "player2" || $1 == "ball" || $1 == "floor" || $1 == "shadow" {
      x[$1] = $2; y[$1] = $3; h[$1] = $5
    }
    function clear(a, b, dx, dy) { return (x[a] - x[b]) ^ 2 > dx * dx || (y[a] - y[b]) ^ 2 > dy * dy }
    END {
      if (!("ball" in x) || h["ball"] < 20 || !W) exit 1
      for (a in x) {
        if (x[a] < 8 || y[a] < 8 || x[a] > W - 8 || y[a] > H - 8) exit 1
        for (b in x) if (a < b && (x[a] - x[b]) ^ 2 + (y[a] - y[b]) ^ 2 < 196) exit 1
      }
      if (!clear(far, near, 36, 90) || !clear("ball", near, 36, 90) ||
          !clear("floor", near, 36, 90) || !clear("shadow", near, 36, 90) ||
          !clear("ball", far, 10, 26) || !clear("shadow", far, 10, 26)) exit 1
    }' "$run/$1/held"
}

# own_near ROLE: the client's own player is projected into the lower half of
# its window, the other's into the upper half.
own_near() {
  local near far half
  read -r _ near _ <<<"$(held_value "$1" "$(near_of "$1")")"
  read -r _ far _ <<<"$(held_value "$1" "$(far_of "$1")")"
  read -r _ half <<<"$(held_value "$1" window)"
  half=$((${half:-480} / 2))
  [ -n "$near" ] && [ -n "$far" ] && [ "$near" -gt "$half" ] && [ "$far" -lt "$half" ]
}

# label_sum ROLE: a checksum of the score's pixels in ROLE's capture.
label_sum() {
  local rect
  rect=$(held_value "$1" label)
  [ -n "$rect" ] || return
  read -r lx ly lw lh <<<"$rect"
  convert "$run/$1/shot.png" -crop "${lw}x${lh}+${lx}+${ly}" -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1
}

# shows ROLE: the capture shows the floor, both players, the ball and its
# shadow at
# their projected points in their colours; prints the pixels found, or
# returns false printing what was missing.
shows() {
  local role=$1 name kind radius p found out="" missing=""
  for name in floor player1 player2 ball shadow; do
    case $name in
      shadow) kind=k radius=2 ;;
      floor) kind=g radius=2 ;;
      player1) kind=b radius=4 ;;
      player2) kind=r radius=4 ;;
      ball) kind=y radius=3 ;;
    esac
    p=$(held_value "$role" "$name")
    read -r px py _ <<<"$p"
    found=$(colour_near "$run/$role/shot.png" "$px" "$py" "$radius" "$kind")
    if [ -z "$found" ]; then
      missing="$missing no $name colour ($kind) near $px,$py;"
    else
      out="$out $name ${found//_/ }"
    fi
  done
  # Above the court: the sky.
  found=$(colour_near "$run/$role/shot.png" 320 12 2 s)
  if [ -z "$found" ]; then missing="$missing no sky at 320,12;"; else out="$out sky ${found//_/ }"; fi
  if [ -n "$missing" ]; then
    printf '%s\n' "$missing"
    return 1
  fi
  printf '%s\n' "$out"
}

# The player's window: Ada's, moved and sized in the city before the match
# to a place and a size no module is configured with; the sport and the city
# after it keep both (they are configured alike).
player_place="37,29 600x450"
window_of() { xdotool search --onlyvisible --pid "${client[$1]}" 2>/dev/null | head -n 1; }
geometry_of() {
  xdotool getwindowgeometry --shell "$1" 2>/dev/null |
    awk -F= '{ v[$1] = $2 } END { print v["X"] "," v["Y"] " " v["WIDTH"] "x" v["HEIGHT"] }'
}
# place_window: while Ada's client is in the city, as a player would.
place_window() {
  local w i
  [ "$(step_of "$run/A")" = "waiting room" ] || { fail "window: client A left the city before its window was placed"; return; }
  w=$(window_of A)
  [ -n "$w" ] || { fail "window: xdotool finds no shown window of client A in the city"; return; }
  xdotool windowmove --sync "$w" 37 29 >/dev/null 2>&1
  xdotool windowsize --sync "$w" 600 450 >/dev/null 2>&1
  for ((i = 0; i < 50; i++)); do
    [ "$(geometry_of "$w")" = "$player_place" ] && break
    sleep 0.1
  done
  [ "$(geometry_of "$w")" = "$player_place" ] || fail "window: client A's window is at $(geometry_of "$w"), not $player_place, after the move"
  [ "$(step_of "$run/A")" = "waiting room" ] || fail "window: client A left the city while its window was placed"
}
# window_kept ROLE PLACE WHEN: the client's window is at PLACE ("X,Y WxH"),
# read again for up to 3 s (X tells a change late).
window_kept() {
  local w i place
  for ((i = 0; i < 30; i++)); do
    w=$(window_of "$1")
    place=$(geometry_of "$w")
    [ "$place" = "$2" ] && break
    sleep 0.1
  done
  if [ "$place" = "$2" ]; then
    echo "$flow_name: client $1's window $3: $place, as the player left it"
  else
    fail "window: client $1's window $3 is at ${place:-nothing}, not $2 where the player left it"
  fi
}

# While they play: both windows show the court, both players and the ball
# at their projected points; after a point the score's pixels change in
# both.
look_at_match() {
  local role end tries=0 seen first_points points first_sum_a first_sum_b shown_a shown_b
  end=$((SECONDS + ${LUMEN_FLOW_TIME_LIMIT:-330}))
  until grep -q -F "tennis: stroke 0 of point 1:" "$run/A/client.log" "$run/B/client.log" 2>/dev/null; do
    if [ "$SECONDS" -ge "$end" ] || ! kill -0 "${client[A]}" 2>/dev/null; then
      fail "window: the match never started (see $run/A/client.log)"
      return
    fi
    sleep 0.2
  done
  for role in A B; do
    window[$role]=$(xdotool search --onlyvisible --pid "${client[$role]}" 2>/dev/null | head -n 1)
    if [ -z "${window[$role]}" ]; then
      fail "window: xdotool finds no shown window of client $role"
      return
    fi
  done
  window_kept A "$player_place" "in the match"
  xdotool windowmove --sync "${window[A]}" 0 0 >/dev/null 2>&1 || true
  xdotool windowmove --sync "${window[B]}" 640 0 >/dev/null 2>&1 || true
  serve_by_keys
  # A frame of both with the ball in flight, apart from the players.
  while :; do
    tries=$((tries + 1))
    if [ "$SECONDS" -ge "$end" ] || [ "$tries" -gt 60 ] || grep -q -F "tennis: match won" "$run/A/client.log"; then
      fail "window: no capture of both windows showed the court, both players and the ball:${seen:- no frame held with the ball in flight} (see $run/A/shot.png, $run/B/shot.png)"
      return
    fi
    hold_and_capture || { sleep 0.2; continue; }
    frame_ok A && frame_ok B || { sleep 0.1; continue; }
    shown_a=$(shows A) || { seen=" A:$shown_a"; sleep 0.1; continue; }
    shown_b=$(shows B) || { seen=" B:$shown_b"; sleep 0.1; continue; }
    break
  done
  echo "$flow_name: client A's window at point $(held_value A points):$shown_a"
  echo "$flow_name: client B's window at point $(held_value B points):$shown_b"
  for role in A B; do
    if own_near "$role"; then
      echo "$flow_name: client $role sees its own player near: $(near_of "$role") at $(held_value "$role" "$(near_of "$role")" | cut -d' ' -f1-2), $(far_of "$role") at $(held_value "$role" "$(far_of "$role")" | cut -d' ' -f1-2)"
    else
      fail "camera: client $role's own player $(near_of "$role") is at $(held_value "$role" "$(near_of "$role")" | cut -d' ' -f1-2), the other at $(held_value "$role" "$(far_of "$role")" | cut -d' ' -f1-2): not its own near, in the window's lower half (see $run/$role/play.png)"
    fi
  done
  cp "$run/A/shot.png" "$run/A/play.png"
  cp "$run/B/shot.png" "$run/B/play.png"
  first_points=$(held_value A points)
  [ "$(held_value B points)" -gt "$first_points" ] && first_points=$(held_value B points)
  first_sum_a=$(label_sum A)
  first_sum_b=$(label_sum B)
  # After a point: the score's text changed in both windows. The capture
  # comes a moment after the hold, and the score goes on meanwhile: the
  # first may show the point after the one held, so the check waits for two.
  while :; do
    if [ "$SECONDS" -ge "$end" ] || grep -q -F "tennis: match won" "$run/A/client.log"; then
      fail "score: no capture after point $first_points showed a changed score"
      return
    fi
    points=$(grep -c -F "tennis: point " "$run/A/client.log")
    if [ "$points" -gt "$((first_points + 1))" ] && hold_and_capture &&
      [ "$(held_value A points)" -gt "$((first_points + 1))" ] && [ "$(held_value B points)" -gt "$((first_points + 1))" ]; then
      break
    fi
    sleep 0.2
  done
  for role in A B; do
    local before
    before=$first_sum_a
    [ "$role" = B ] && before=$first_sum_b
    if [ -z "$before" ] || [ "$before" = "$(label_sum "$role")" ]; then
      fail "score: client $role's score pixels did not change from point $first_points to $(held_value "$role" points)"
    else
      echo "$flow_name: client $role's score pixels changed from point $first_points (\"$(held_value "$role" score)\" now)"
    fi
  done
}

# The places both clients wrote at the same dates: the players within 15 cm
# (a ghost's run starts at its master's date from where it stood then), the
# ball within 10 cm of each other; the worst and the 90th percentile.
check_positions() {
  local report
  report=$(awk '
    FNR == NR { if ($1 == "at") a[$2] = $0; next }
    $1 == "at" && ($2 in a) {
      split(a[$2], v, " ")
      dp = 0
      for (i = 3; i <= 6; i += 2) {
        d = sqrt((v[i] - $i) ^ 2 + (v[i + 1] - $(i + 1)) ^ 2); if (d > dp) dp = d
      }
      db = sqrt((v[7] - $7) ^ 2 + (v[8] - $8) ^ 2 + (v[9] - $9) ^ 2)
      n++; P[n] = dp; B[n] = db
      if (dp > mp) mp = dp; if (db > mb) mb = db
      if (dp > 15) bp++; if (db > 10) bb++
    }
    function p90(X,   i, j, t) {
      for (i = 2; i <= n; i++) { t = X[i]; for (j = i - 1; j >= 1 && X[j] > t; j--) X[j + 1] = X[j]; X[j + 1] = t }
      return X[int(n * 0.9) > 0 ? int(n * 0.9) : 1]
    }
    END {
      if (n == 0) { print "none"; exit }
      printf "%d %.1f %.1f %.1f %.1f %d %d\n", n, mp, p90(P), mb, p90(B), bp + 0, bb + 0
    }' "$run/A/state.positions" "$run/B/state.positions" 2>/dev/null)
  if [ -z "$report" ] || [ "$report" = none ]; then
    fail "positions: the clients wrote no places at common dates (see $run/A/state.positions)"
    return
  fi
  read -r n mp pp mb pb bp bb <<<"$report"
  echo "$flow_name: positions at $n common dates: players apart at most $mp cm (90% within $pp cm), the ball at most $mb cm (90% within $pb cm)"
  [ "$n" -ge 40 ] || fail "positions: only $n common dates"
  [ "$bp" = 0 ] || fail "positions: the players are more than 15 cm apart at $bp dates"
  [ "$bb" = 0 ] || fail "positions: the ball is more than 10 cm apart at $bb dates"
}

# Bea's client killed after the second point: Ada's shows that she left
# and is back in the city within 10 s.
abort_match() {
  local end killed_at i back=
  end=$((SECONDS + ${LUMEN_FLOW_TIME_LIMIT:-330}))
  until grep -q -F "tennis: point 2 won" "$run/A/client.log" 2>/dev/null; do
    if [ "$SECONDS" -ge "$end" ] || ! kill -0 "${client[A]}" 2>/dev/null; then
      fail "abort: the match did not reach its second point (see $run/A/client.log)"
      return
    fi
    sleep 0.1
  done
  [ "$mode" = gl-abort ] && window[A]=$(window_of A)
  kill -KILL "${client[B]}" 2>/dev/null
  wait "${client[B]}" 2>/dev/null
  killed_at=$(date +%s.%N)
  [ "$mode" = gl-abort ] && look_at_abort
  for ((i = 0; i < 150; i++)); do
    if grep -q -F "We are back from a sport, going to screen 0" "$run/A/client.log"; then
      back=$(date +%s.%N)
      break
    fi
    sleep 0.1
  done
  expect abort "$run/A/client.log" "tennis: abort: avatar 1003 left the match"
  expect abort "$run/A/client.log" "tennis: shown: Bea Strand has left the match"
  # The host's forfeit names the one who stayed.
  expect abort "$run/A/client.log" "tennis: shown: Bea Strand has left the match - Ada Quill wins - Back to the city"
  expect abort "$run/A/client.log" "tennis: back to the city"
  if [ -z "$back" ]; then
    fail "abort: client A was not back in the city within 15 s of client B's end"
  else
    local took
    took=$(awk -v a="$killed_at" -v b="$back" 'BEGIN { printf "%.1f", b - a }')
    echo "$flow_name: client A back in the city $took s after client B was killed"
    awk -v t="$took" 'BEGIN { exit !(t <= 10) }' || fail "abort: client A took $took s to be back in the city, not 10 at most"
  fi
  for ((i = 0; i < 100; i++)); do
    [ "$(step_of "$run/A")" = done ] && break
    sleep 0.1
  done
  [ "$(step_of "$run/A")" = done ] || fail "abort: client A's flow did not end (step \"$(step_of "$run/A")\")"
  quit_client "client A" "${client[A]}" "$run/A" 20
}

# At the end: both windows show the result's panel (RUN/ROLE/state.result,
# where the match put it): its colour over half its place, light text
# pixels on it, the same text pixels in both windows (the same winner and
# games).
result_colour=28,44,100
# result_pixels ROLE [IMAGE]: "LIKE TEXT SUM" of the panel's place in ROLE's
# capture IMAGE (RUN/ROLE/result.png).
result_pixels() {
  local x y w h image=${2:-$run/$1/result.png}
  read -r x y w h <<<"$(sed -n 's/^rect //p' "$run/$1/state.result" 2>/dev/null)"
  [ -n "${h:-}" ] || return 1
  convert "$image" -crop "${w}x$h+$x+$y" +repage -depth 8 txt:- 2>/dev/null | awk -v want="$result_colour" '
    BEGIN { split(want, c, ",") }
    /^#/ { next }
    {
      v = $2; gsub(/[()]/, "", v); split(v, p, ",")
      like = 1
      for (i = 1; i <= 3; i++) if (p[i] - c[i] > 2 || c[i] - p[i] > 2) like = 0
      n += like; t += p[1] >= 150 && p[2] >= 150 && p[3] >= 150
    }
    END { printf "%d %d\n", n, t }'
  convert "$image" -crop "${w}x$h+$x+$y" -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1
}
# watch_result: from the moment each client says where its result's panel
# is, captures of its window every 0.25 s, 24 looks a window, in
# RUN/ROLE/result-N.xwd. The panel shows 4 s before the city: a check still
# busy with the match when it ends (a loaded machine) reads the panel from
# these afterwards. Started in the background before the match is looked at.
watch_result() {
  local role n end=$((SECONDS + 600))
  local -A looks=()
  while [ "$SECONDS" -lt "$end" ]; do
    for role in A B; do
      n=${looks[$role]:-0}
      [ "$n" -lt 24 ] && [ -s "$run/$role/state.result" ] || continue
      # Found by the match's look after this watch began: this shell's copy
      # has none yet.
      [ -n "${window[$role]:-}" ] ||
        window[$role]=$(xdotool search --onlyvisible --pid "${client[$role]}" 2>/dev/null | head -n 1)
      n=$((n + 1))
      looks[$role]=$n
      xwd -silent -id "${window[$role]}" -out "$run/$role/result-$n.xwd" 2>/dev/null
    done
    [ "${looks[A]:-0}" -ge 24 ] && [ "${looks[B]:-0}" -ge 24 ] && return 0
    sleep 0.25
  done
}
start_result_watch() {
  watch_result &
  result_watcher=$!
  pids+=("$result_watcher")
}
look_at_result() {
  local role end=$((SECONDS + 60)) area like text sum why= w h n last
  local -A sums=() shown=() told=() passed=()
  until [ -s "$run/A/state.result" ] && [ -s "$run/B/state.result" ]; do
    if [ "$SECONDS" -ge "$end" ]; then
      fail "result: the clients showed no result's panel (see $run/A/client.log, $run/B/client.log)"
      return
    fi
    sleep 0.1
  done
  wait "$result_watcher" 2>/dev/null
  for role in A B; do
    read -r _ _ w h <<<"$(sed -n 's/^rect //p' "$run/$role/state.result")"
    area=$((w * h))
    last=
    # Up to three looks that show the panel, each by its pixels: one drawn
    # while it came may differ from the panel's last.
    for ((n = 1; n <= 24 && ${passed[$role]:-0} < 3; n++)); do
      [ -s "$run/$role/result-$n.xwd" ] || continue
      { read -r like text; read -r sum; } < <(result_pixels "$role" "xwd:$run/$role/result-$n.xwd")
      if [ "$((${like:-0} * 2))" -lt "$area" ] || [ "${text:-0}" -lt 100 ]; then
        shown[$role]="${like:-no} of $area pixels ($result_colour), ${text:-no} of text"
        last=$n
        continue
      fi
      passed[$role]=$((${passed[$role]:-0} + 1))
      sums[$role]="${sums[$role]:-} $sum"
      [ -n "${told[$role]:-}" ] || {
        told[$role]="$flow_name: client $role's result at $(sed -n 's/^rect //p' "$run/$role/state.result"): $like of $area pixels ($result_colour), $text of text: \"$(sed -n 's/^text //p' "$run/$role/state.result")\" (look $n of 24)"
        convert "xwd:$run/$role/result-$n.xwd" "$run/$role/result.png" 2>/dev/null
      }
    done
    if [ -z "${sums[$role]:-}" ]; then
      why="$why client $role's panel shows ${shown[$role]:-nothing} in the last of its 24 looks;"
      [ -n "$last" ] && convert "xwd:$run/$role/result-$last.xwd" "$run/$role/result.png" 2>/dev/null
    fi
  done
  rm -f "$run"/[AB]/result-*.xwd
  if [ -z "$why" ]; then
    for sum in ${sums[A]}; do
      case " ${sums[B]} " in *" $sum "*) echo "${told[A]}"; echo "${told[B]}"; return 0 ;; esac
    done
    why=" the two panels' pixels differ in every look;"
  fi
  fail "result:$why (see $run/A/result.png, $run/B/result.png)"
}

# look_at_abort: Ada's window shows that Bea left on the result's panel
# (its colour over half its place, light text pixels), before the city.
look_at_abort() {
  local end=$((SECONDS + 10)) like text area x y w h px py ox oy judged judged_own left own seen_left= seen_without_own=
  until grep -q -F "has left" "$run/A/state.result" 2>/dev/null; do
    if [ "$SECONDS" -ge "$end" ]; then
      fail "abort: client A showed no panel saying the other left (see $run/A/client.log)"
      return
    fi
    sleep 0.1
  done
  # Where both players stood as drawn at the abort: Bea's (player2) must
  # be gone from Ada's court, Ada's own still on it.
  read -r px py _ <<<"$(sed -n 's/^player2 //p' "$run/A/state.abort" 2>/dev/null)"
  read -r ox oy _ <<<"$(sed -n 's/^player1 //p' "$run/A/state.abort" 2>/dev/null)"
  [ -n "${py:-}" ] && [ -n "${oy:-}" ] || { fail "abort: client A wrote no players' places at the abort"; return; }
  read -r x y w h <<<"$(sed -n 's/^rect //p' "$run/A/state.result")"
  # A point under the panel (or at its edge) shows the panel.
  clear_of_panel() { [ "$1" -lt $((x - 6)) ] || [ "$1" -gt $((x + w + 6)) ] || [ "$2" -lt $((y - 6)) ] || [ "$2" -gt $((y + h + 6)); }
  judged=
  clear_of_panel "$px" "$py" && judged=1
  judged_own=
  clear_of_panel "$ox" "$oy" && judged_own=1
  while :; do
    xwd -silent -id "${window[A]}" -out "$run/A/result.xwd" 2>/dev/null &&
      convert "xwd:$run/A/result.xwd" "$run/A/result.png" 2>/dev/null
    rm -f "$run/A/result.xwd"
    area=$((w * h))
    { read -r like text; read -r _; } < <(result_pixels A)
    left=$([ -n "$judged" ] && colour_near "$run/A/result.png" "$px" "$py" 4 r)
    own=$([ -n "$judged_own" ] && colour_near "$run/A/result.png" "$ox" "$oy" 4 b || echo under_the_panel)
    # What the panel's captures showed, for the failure's words.
    if [ "$((${like:-0} * 2))" -ge "$area" ] && [ "${text:-0}" -ge 100 ]; then
      [ -n "$left" ] && seen_left=$left
      [ -z "$own" ] && seen_without_own=1
    fi
    if [ "$((${like:-0} * 2))" -ge "$area" ] && [ "${text:-0}" -ge 100 ] && [ -z "$left" ] && [ -n "$own" ]; then
      echo "$flow_name: client A's window at $x,$y ${w}x$h: $like of $area pixels ($result_colour), $text of text: \"$(sed -n 's/^text //p' "$run/A/state.result")\""
      echo "$flow_name: client A's own player at $ox,$oy ${own//_/ }; $([ -n "$judged" ] && echo "no red where Bea's stood at $px,$py" || echo "Bea's place $px,$py is under the panel, not judged")"
      return
    fi
    if [ "$SECONDS" -ge "$end" ]; then
      if [ -n "$seen_left" ]; then
        fail "abort: Bea's player still stands on Ada's court after she left, at $px,$py: ${seen_left//_/ } (see $run/A/result.png)"
      elif [ -n "$seen_without_own" ]; then
        fail "abort: Ada's own player is not seen at $ox,$oy after Bea left (see $run/A/result.png)"
      else
        fail "abort: client A's panel shows ${like:-no} of $area pixels ($result_colour), ${text:-no} of text (see $run/A/result.png)"
      fi
      return
    fi
    sleep 0.2
  done
}

# back_in_city: once Ada's flow is back in the city (step done), her window
# is where the match left it (moved to 0,0 for the captures) at the size she
# gave it.
back_in_city() {
  local end=$((SECONDS + 60))
  until [ "$(step_of "$run/A")" = done ]; do
    [ "$SECONDS" -ge "$end" ] || ! kill -0 "${client[A]}" 2>/dev/null && return
    sleep 0.2
  done
  window_kept A "0,0 ${player_place#* }" "back in the city"
}

# Bea plays by the keys (LUMEN_FLOW_KEYS=B): her window has the keyboard's
# focus for the rest of the match, and Space is pressed there every 0.4 s so
# that she serves when it is her turn (and strikes a ball she is near).
serve_by_keys() {
  xdotool windowfocus --sync "${window[B]}" >/dev/null 2>&1
  (
    while kill -0 "${client[B]}" 2>/dev/null && ! grep -q -F "tennis: match won" "$run/B/client.log" 2>/dev/null; do
      xdotool key space >/dev/null 2>&1
      sleep 0.4
    done
  ) &
  pids+=($!)
}

# keys_move: Left held 0.8 s in Bea's window runs her player (player2, team
# 2, seen from its own end) to the left of her screen: captures before and
# after show its colour at the points the court's camera projects it to,
# 20 pixels or more apart, the second to the left of the first.
keys_move() {
  local x0 y0 x1 y1 wx0 wx1 before after
  hold_and_capture || { fail "keys: client B did not hold its court"; return; }
  read -r x0 y0 wx0 _ <<<"$(held_value B player2)"
  before=$(colour_near "$run/B/shot.png" "$x0" "$y0" 4 r)
  cp "$run/B/shot.png" "$run/B/keys-before.png"
  xdotool keydown Left
  sleep 0.8
  xdotool keyup Left
  sleep 0.2
  hold_and_capture || { fail "keys: client B did not hold its court"; return; }
  read -r x1 y1 wx1 _ <<<"$(held_value B player2)"
  after=$(colour_near "$run/B/shot.png" "$x1" "$y1" 4 r)
  cp "$run/B/shot.png" "$run/B/keys-after.png"
  if [ -z "$before" ] || [ -z "$after" ] || [ "$((x0 - x1))" -lt 20 ]; then
    fail "keys: Left in client B's window: its player from $x0,$y0 (${before:-not its colour there}) to $x1,$y1 (${after:-not its colour there}), not 20 pixels or more to the left (see $run/B/keys-before.png, $run/B/keys-after.png)"
    return
  fi
  echo "$flow_name: Left in client B's window ran its player from $x0,$y0 (${before//_/ }) to $x1,$y1 (${after//_/ }), world x $wx0 to $wx1"
}
