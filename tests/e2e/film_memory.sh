#!/usr/bin/env bash
# The film of a scripted run (BEVEL_FILM), decoded by ImageMagick, not by the code
# that wrote it. The pictures it must hold are found independently: the run is
# repeated with the script cut after each event, and the picture each cut run leaves
# (BEVEL_SHOT, as the script runs out) is what the display showed at that point. Those
# pictures, with repeats dropped, must be the film's frames one for one, the last one
# equal to the full run's BEVEL_SHOT; and the frames' delays must add up to the
# script's time.
#   film_memory.sh DEMO COLORS DATA_DIR DEMO_SCRIPT WORK_DIR
set -euo pipefail
demo=$1 colors=$2 data=$3 demo_script=$4 work=$5

test_name="film test"
. "$(dirname "$0")/test_begin.sh"
identify=$(command -v identify-im6.q16 || command -v identify)

# film NAME PROGRAM MODE SCRIPT: films the run, then checks the film frame by frame.
film() {
  local name=$1 program=$2 mode=$3 script=$4 dir=$work/$1
  mkdir -p "$dir"
  local status=0
  (cd "$data" && BEVEL_DRIVER="memory $mode" BEVEL_INPUT=$script BEVEL_SHOT=$dir/shot.png BEVEL_FILM=$dir/film.gif \
    "$program") 2>"$dir/film.err" || status=$?
  [ "$status" -eq 0 ] && [ ! -s "$dir/film.err" ] || fail "$name: the filmed run: status $status, $(cat "$dir/film.err")"
  [ "$(tail -c 1 "$dir/film.gif" | od -An -c | tr -d ' ')" = ";" ] || fail "$name: the film has no trailer"

  # The picture after each event of the script (0: before the first), repeats dropped.
  local events count=0 k last_rgb="" expected=0
  events=$(grep -cvE '^[[:space:]]*(#|wait|$)' "$script")
  for ((k = 0; k <= events; k++)); do
    awk -v k="$k" '!/^[[:space:]]*(#|wait|$)/ { n++ } n > k { exit } { print }' "$script" >"$dir/cut.script"
    status=0
    (cd "$data" && BEVEL_DRIVER="memory $mode" BEVEL_INPUT=$dir/cut.script BEVEL_SHOT=$dir/cut.png "$program") \
      2>/dev/null || status=$?
    [ "$status" -eq 2 ] || [ "$status" -eq 0 ] || fail "$name: the run cut after $k events ended with status $status"
    to_rgb "$dir/cut.png" "$dir/cut.rgb"
    if [ -z "$last_rgb" ] || ! cmp -s "$dir/cut.rgb" "$last_rgb"; then
      cp "$dir/cut.rgb" "$dir/expected$expected.rgb"
      last_rgb=$dir/expected$expected.rgb
      expected=$((expected + 1))
    fi
    [ "$status" -eq 0 ] && break
  done

  "$convert" "$dir/film.gif" -coalesce "$dir/frame%03d.png"
  count=$(find "$dir" -name 'frame*.png' | wc -l)
  [ "$count" -eq "$expected" ] || fail "$name: the film has $count frames, the run showed $expected different pictures"
  for ((k = 0; k < count; k++)); do
    to_rgb "$(printf '%s/frame%03d.png' "$dir" "$k")" "$dir/frame.rgb"
    cmp -s "$dir/frame.rgb" "$dir/expected$k.rgb" || fail "$name: frame $k differs from the picture shown then (see $dir)"
  done
  to_rgb "$dir/shot.png" "$dir/shot.rgb"
  cmp -s "$dir/frame.rgb" "$dir/shot.rgb" || fail "$name: the last frame differs from BEVEL_SHOT's picture"
  say "$name: $count frames, each the picture shown then, the last one BEVEL_SHOT's; $(stat -c %s "$dir/film.gif") bytes"
}

# The delays, in hundredths of a second, add up to the script's clock at the last
# frame (its waits and 10 ms an event), to within the rounding of each frame; the last
# frame stays 3 s.
check_delays() {
  local name=$1 script=$2 last_event=$3 dir=$work/$1
  local delays sum last frames clock
  delays=$("$identify" -format '%T\n' "$dir/film.gif")
  frames=$(echo "$delays" | wc -l)
  last=$(echo "$delays" | tail -n 1)
  sum=$(echo "$delays" | head -n -1 | awk '{ s += $1 } END { print s }')
  clock=$(awk -v last="$last_event" '!/^[[:space:]]*(#|wait|$)/ { n++; if (n == last) exit; t += 10 }
           /^wait/ { t += $2 } END { print t }' "$script")
  [ "$last" -eq 300 ] || fail "$name: the last frame stays $last cs, not 300"
  [ $((sum * 10 - clock)) -le $((frames * 5)) ] && [ $((clock - sum * 10)) -le $((frames * 5)) ] ||
    fail "$name: the delays add up to $sum cs, the script's clock says $clock ms"
  say "$name: the delays add up to the script's $clock ms"
}

# bevel-demo's fifteen presses, 400 ms before each.
awk '/^press/ { print "wait 400" } { print }' "$demo_script" >"$work/demo-paced.script"
film demo "$demo" 640x480x256 "$work/demo-paced.script"
# The demo ends at its fifteenth press: the last frame is shown from then on.
last_press=$(awk '!/^[[:space:]]*(#|wait|$)/ { n++ } /^press/ { p = n } END { print p }' "$demo_script")
check_delays demo "$work/demo-paced.script" "$last_press"

# bevel-colors mixes colours (the palette changes under the same pixels), moves and
# resizes its window, in the 16- and 2-colour modes.
printf 'key %s\n' c q q w a Q z x esc m q q a a esc s r esc esc >"$work/colors.script"
film colors16 "$colors" 640x480x16 "$work/colors.script"
film colors2 "$colors" 640x480x2 "$work/colors.script"
