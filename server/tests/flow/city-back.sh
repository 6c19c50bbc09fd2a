# Both clients back in the city after the lobby's match, looked at in their
# windows (sourced by tennis-flow.sh gl once flow-common.sh and
# tennis-watch.sh are; the flows' "back" step runs city-back.lua, which
# writes RUN/ROLE/city): each client's player agent is in the zone with its
# avatar, the other player's avatar stands in its level where the other
# stands, and the HUD shows the money the stand-in holds for the avatar
# (deliverable/server/avatars.json: Ada 1500, Bea 800) and the quest, Ada's
# "New mission" notice still read as before the match and Bea's shown; a
# capture of Ada's window shows her own avatar in the green shirt she wore
# into the match, Bea's avatar in its shirt at the point projected from the
# engine's place of it, both avatars' name labels in their text colour
# above their heads, and text in the money line; Bea walks with Up held
# in her window, and Ada's engine and a new capture show Bea's avatar where
# she walked to.

declare -A avatar_of=([A]=1001 [B]=1003) money_of=([A]=1500 [B]=800)
# Ada read the quest's "New mission" notice before the match, Bea did not.
declare -A notice_of=([A]=0 [B]=1)
other_role() { [ "$1" = A ] && echo B || echo A; }

# city_value ROLE KEY: the fields after KEY in ROLE's city file.
city_value() { sed -n "s/^$2 //p" "$run/$1/city" 2>/dev/null | head -n 1; }

# city_ready ROLE: ROLE is in the zone with its avatar, the other's avatar is
# in its level and the HUD shows its money; else prints what is missing.
city_ready() {
  local role=$1 self other money quest
  read -r self _ <<<"$(city_value "$role" self)"
  read -r other _ <<<"$(city_value "$role" other)"
  money=$(city_value "$role" money | cut -d' ' -f5-)
  quest=$(city_value "$role" quest | cut -d' ' -f5-)
  if [ "${self:-0}" != "${avatar_of[$role]}" ]; then
    echo "client $role's player agent has avatar ${self:-none}, not ${avatar_of[$role]}"
  elif [ "${other:-}" != "${avatar_of[$(other_role "$role")]}" ]; then
    echo "client $role's level has no avatar of ${avatar_of[$(other_role "$role")]}"
  elif [ "$money" != "Money: ${money_of[$role]}" ]; then
    echo "client $role's HUD reads \"$money\", not \"Money: ${money_of[$role]}\""
  elif [ "$role" = A ] && [ "$(city_value A talent1)" != Sprint ]; then
    echo "Ada's talent slot \"Active 1\" reads \"$(city_value A talent1)\", not the Sprint she put there"
  elif [ "${quest%%:*}" != "Quest 301" ]; then
    echo "client $role's HUD reads \"$quest\", not the quest 301 of deliverable/server/quests.json"
  elif [ "$role" = A ] && [ "$quest" != "Quest 301: 50 gold (no other mission)" ]; then
    echo "Ada's HUD reads \"$quest\", not the \"(no other mission)\" she read before the match"
  elif [ "$(city_value "$role" notice)" != "${notice_of[$role]}" ]; then
    echo "client $role's \"New mission\" button is $(city_value "$role" notice) (1: shown), not ${notice_of[$role]}"
  else
    return 0
  fi
  return 1
}

# capture_city ROLE SHOT: ROLE's window as RUN/ROLE/SHOT.png.
capture_city() {
  xwd -silent -id "${window[$1]}" -out "$run/$1/$2.xwd" 2>/dev/null &&
    convert "xwd:$run/$1/$2.xwd" "$run/$1/$2.png" 2>/dev/null
  local made=$?
  rm -f "$run/$1/$2.xwd"
  return $made
}

# inside X Y: the point is in the 640x480 window.
inside() { [ -n "${1:-}" ] && [ -n "${2:-}" ] && [ "$1" -ge 0 ] && [ "$1" -lt 640 ] && [ "$2" -ge 0 ] && [ "$2" -lt 480 ]; }

# shirts_shown SHOT: Ada's capture SHOT shows her green shirt and Bea's
# blue one (the avatars' own) at their points of the city file; prints the pixels, or what
# is missing (false).
shirts_shown() {
  local shot=$1 sx sy ox oy own other
  read -r sx sy <<<"$(city_value A selfshirt)"
  read -r ox oy <<<"$(city_value A othershirt)"
  inside "$sx" "$sy" || { echo "Ada's shirt point ${sx:-?},${sy:-?} is off the window"; return 1; }
  inside "$ox" "$oy" || { echo "Bea's shirt point ${ox:-?},${oy:-?} is off Ada's window"; return 1; }
  capture_city A "$shot" || { echo "no capture of Ada's window"; return 1; }
  own=$(colour_near "$run/A/$shot.png" "$sx" "$sy" 3 g)
  other=$(colour_near "$run/A/$shot.png" "$ox" "$oy" 4 u)
  [ -n "$own" ] || { echo "no green near Ada's shirt point $sx,$sy"; return 1; }
  [ -n "$other" ] || { echo "no blue near Bea's shirt point $ox,$oy"; return 1; }
  echo "Ada's shirt ${own//_/ }, Bea's ${other//_/ }"
}

# shirts_shown_within SECONDS SHOT: shirts_shown until it holds, at most
# SECONDS (a frame takes its time to reach the window); its last output.
shirts_shown_within() {
  local end=$((SECONDS + $1)) out
  until out=$(shirts_shown "$2"); do
    if [ "$SECONDS" -ge "$end" ]; then
      echo "$out"
      return 1
    fi
    sleep 0.2
  done
  echo "$out"
}

# labels_shown SHOT: Ada's capture SHOT shows the name labels' pale yellow
# text (Scripts/Levels/City.lua) with its dark outline over her own head and
# over Bea's, at their points of the city file; prints the pixels, or what is
# missing (false).
labels_shown() {
  local shot=$1 key x y n dark out= behind
  capture_city A "$shot" || { echo "no capture of Ada's window"; return 1; }
  for key in selflabel otherlabel; do
    read -r x y <<<"$(city_value A "$key")"
    inside "$x" "$y" || { echo "the $key point ${x:-?},${y:-?} is off Ada's window"; return 1; }
    # Bea stands where the zone put her: her label may be behind a HUD
    # button, where no player sees it either.
    behind=$(awk -v x="$x" -v y="$y" '$1 == "cover" && x + 36 > $3 && x - 36 < $3 + $5 && y + 2 > $4 && y - 14 < $4 + $6 { print $2; exit }' "$run/A/city")
    if [ "$key" = otherlabel ] && [ -n "$behind" ]; then
      out="$out $key at $x,$y behind the HUD's $behind, not judged;"
      continue
    fi
    n=$(pixels_like "$run/A/$shot.png" $((x - 36)) $((y - 14)) 72 16 255,252,158)
    # The city's label font is outlined in black, to read over any ground.
    dark=$(pixels_like "$run/A/$shot.png" $((x - 36)) $((y - 14)) 72 16 0,0,0)
    out="$out $key at $x,$y: $n pixels, $dark of its outline;"
    [ "$n" -ge 8 ] || { echo "no name label text at the$out"; return 1; }
    [ "$dark" -ge 8 ] || { echo "a name label without its dark outline at the$out"; return 1; }
  done
  echo "$out"
}

# await_labels WHAT: waits (30 s at most) for both name labels in Ada's
# window back in the city; a failure is named after WHAT.
await_labels() {
  local end shown
  end=$((SECONDS + 30))
  until shown=$(labels_shown city-labels); do
    if [ "$SECONDS" -ge "$end" ]; then
      fail "$1: Ada's window back in the city shows no name label: $shown (see $run/A/city-labels.png)"
      break
    fi
    sleep 0.2
  done
  echo "$flow_name: $1: the name labels back in the city in Ada's window:$shown"
}

# text_pixels ROLE SHOT KEY COLOUR: how many pixels of the rectangle of KEY in
# ROLE's city file are within 48 a channel of COLOUR in the capture SHOT.
text_pixels() {
  local x y w h
  read -r x y w h _ <<<"$(city_value "$1" "$3")"
  [ -n "${h:-}" ] || { echo 0; return; }
  pixels_like "$run/$1/$2.png" "$x" "$y" "$w" "$h" "$4"
}

look_at_city() {
  local end role missing shown seen looks bz0 bz1 ox0 oy0 ox1 oy1 wx wz moved= pixels
  # The match's end sends both back by themselves; back, 30 s to be there.
  until [ "$(step_of "$run/A")" = city ] && [ "$(step_of "$run/B")" = city ]; do
    if ! in_time || grep -q -x failed "$run/A/step" "$run/B/step" 2>/dev/null ||
      ! kill -0 "${client[A]}" 2>/dev/null || ! kill -0 "${client[B]}" 2>/dev/null; then
      fail "city: not both back in the city (steps \"$(step_of "$run/A")\" and \"$(step_of "$run/B")\")"
      touch "$run/shared/city.done"
      return
    fi
    sleep 0.2
  done
  end=$((SECONDS + 30))
  while :; do
    missing=
    for role in A B; do
      missing=$(city_ready "$role") || break
      missing=
    done
    [ -z "$missing" ] && break
    if [ "$SECONDS" -ge "$end" ]; then
      fail "city: not both back in the city with their avatars: $missing (see $run/A/city, $run/B/city)"
      touch "$run/shared/city.done"
      return
    fi
    sleep 0.2
  done
  for role in A B; do
    echo "$flow_name: back in the city, client $role: $(tr '\n' ';' <"$run/$role/city")"
    # A player still in its match stands in no one's city.
    read -r seen looks <<<"$(city_value "$role" otherwhileplaying)"
    if [ -n "${looks:-}" ]; then
      echo "$flow_name: client $role looked $looks times at the city while the other still played"
      [ "$seen" = 0 ] ||
        fail "city: client $role's level held the other's avatar $seen of $looks times while the other was still in the match"
    fi
  done
  # Where the zone put each, as the other's engine has it.
  read -r _ wx _ wz <<<"$(city_value B self)"
  read -r _ ox0 _ bz0 <<<"$(city_value A other)"
  awk -v a="$wx" -v b="$wz" -v c="$ox0" -v d="$bz0" 'BEGIN { exit !((a - c) ^ 2 + (b - d) ^ 2 <= 25) }' ||
    fail "city: Bea stands at ($wx $wz), Ada's level has her at ($ox0 $bz0)"
  # Ada's window: her dress, Bea's avatar, the money line.
  if shown=$(shirts_shown_within 20 city-back); then
    echo "$flow_name: Ada's window back in the city: $shown"
  else
    fail "city: Ada's window does not show both avatars: $shown (see $run/A/city-back.png)"
  fi
  # Both name labels, made on the way back while the city loads (the
  # level's loading lets frames run, the zone's avatars among them, before
  # the HUD's document has declared the labels' font).
  await_labels city
  # The label's text colour (Interface/Arbor/CityHud.ui: ffd040).
  pixels=$(text_pixels A city-back money 255,208,64)
  echo "$flow_name: the money line \"$(city_value A money | cut -d' ' -f5-)\" has $pixels text pixels in Ada's window"
  [ "$pixels" -ge 20 ] || fail "city: the money line of Ada's window has $pixels text pixels"
  # Bea walks; Ada's engine and window follow her.
  read -r ox0 oy0 <<<"$(city_value A othershirt)"
  xdotool windowfocus --sync "${window[B]}" >/dev/null 2>&1 || fail "city: xdotool cannot focus Bea's window"
  xdotool keydown Up
  end=$((SECONDS + 20))
  while [ "$SECONDS" -lt "$end" ]; do
    read -r _ _ _ bz1 <<<"$(city_value A other)"
    if awk -v a="$bz0" -v b="${bz1:-$bz0}" 'BEGIN { d = b - a; exit !(d >= 150 || d <= -150) }'; then
      moved=1
      break
    fi
    sleep 0.1
  done
  xdotool keyup Up
  [ -n "$moved" ] || fail "city: Bea's walk did not reach Ada's level within 20 s (z from $bz0 to ${bz1:-?})"
  if [ -n "$moved" ]; then
    shirts_shown_within 20 city-walked >"$run/A/walked" ||
      fail "city: Ada's window does not show Bea where she walked to: $(cat "$run/A/walked") (see $run/A/city-walked.png)"
    read -r ox1 oy1 <<<"$(city_value A othershirt)"
    echo "$flow_name: Bea walked: z $bz0 to $(city_value A other | cut -d' ' -f4), her shirt from $ox0,$oy0 to $ox1,$oy1 in Ada's window: $(cat "$run/A/walked")"
    [ "$ox0,$oy0" != "$ox1,$oy1" ] || fail "city: Bea's avatar did not move in Ada's window ($ox0,$oy0)"
    # Stopped, she stands in Ada's level where she stands in her own.
    end=$((SECONDS + 10))
    until read -r _ wx _ wz <<<"$(city_value B self)" && read -r _ ox1 _ bz1 <<<"$(city_value A other)" &&
      awk -v a="$wx" -v b="$wz" -v c="$ox1" -v d="$bz1" 'BEGIN { exit !((a - c) ^ 2 + (b - d) ^ 2 <= 25) }'; do
      if [ "$SECONDS" -ge "$end" ]; then
        fail "city: Bea stopped at ($wx $wz), Ada's level has her at ($ox1 $bz1)"
        break
      fi
      sleep 0.1
    done
  fi
  # Ada's bag, opened: the shirt she wore before the match is in the torso
  # slot (its picture's white on the window, its back shown) and marked
  # equipped among her items.
  touch "$run/shared/showbag"
  end=$((SECONDS + 20))
  until [ -n "$(city_value A shirtslot)" ] && [ "$(city_value A shirtbag)" = "1 1" ] || [ "$SECONDS" -ge "$end" ]; do
    sleep 0.2
  done
  echo "$flow_name: Ada's bag back in the city: shirtbag $(city_value A shirtbag), the torso slot's picture at $(city_value A shirtslot)"
  [ "$(city_value A shirtbag)" = "1 1" ] ||
    fail "city: Ada's bag shows the shirt she wears as \"$(city_value A shirtbag)\" (the torso slot's picture, the item's equipped mark), not \"1 1\""
  read -r x y w h <<<"$(city_value A shirtslot)"
  if [ -n "${h:-}" ]; then
    pixels=0
    end=$((SECONDS + 20))
    while :; do
      capture_city A city-bag && pixels=$(pixels_like "$run/A/city-bag.png" "$x" "$y" "$w" "$h" 250,250,250)
      [ "${pixels:-0}" -ge 40 ] || [ "$SECONDS" -ge "$end" ] && break
      sleep 0.2
    done
    echo "$flow_name: the torso slot's picture at $x,$y ${w}x$h has $pixels white pixels in Ada's window"
    [ "${pixels:-0}" -ge 40 ] || fail "city: Ada's window shows no shirt picture in the torso slot at $x,$y ($pixels white pixels)"
  else
    fail "city: Ada's bag was not shown (no torso slot picture in her city file)"
  fi
  # The scripts' errors of the whole road (the other leaving the zone for the
  # match and coming back among them) are reported, not only logged.
  local errors
  for role in A B; do
    # (the flows' log layout, or the client's own)
    errors=$(grep -E "ERROR Quarrow\.LUA\.Exception - |\[ERROR Exception\]" "$run/$role/client.log" 2>/dev/null |
      grep -v "stack trace:" || true)
    [ -z "$errors" ] || fail "city: client $role's scripts failed: $(echo "$errors" | head -1)"
  done
  touch "$run/shared/city.done"
}
