#!/usr/bin/env bash
# bevel-demo on the sdl driver under a real X server: the clicks of data/demo.script
# are made with xdotool. Before the last press the window must show, pixel for pixel,
# the memory driver's picture of the first fourteen presses; after the last one the
# demo ends with status 0 and its last picture matches the memory driver's full run.
#   demo_xvfb.sh DEMO DATA_DIR SCRIPT WORK_DIR
set -euo pipefail
demo=$1 data=$2 script=$3 work=$4

test_name="demo xvfb test"
. "$(dirname "$0")/xvfb.sh"

# The script's event lines, comments dropped; the last press and what follows it
# are held back until the window has been compared.
sed 's/#.*//; /^[[:space:]]*$/d' "$script" >"$work/events"
presses=$(grep -c '^press' "$work/events")
[ "$presses" -eq 15 ] || fail "the script has $presses presses, not 15"
last=$(grep -n '^press' "$work/events" | tail -n 1 | cut -d: -f1)
head -n $((last - 2)) "$work/events" >"$work/first.script"
tail -n +$((last - 1)) "$work/events" >"$work/rest.script"

# --- the references on the memory driver ----------------------------------------
status=0
(cd "$data" && BEVEL_DRIVER=memory BEVEL_INPUT=$work/events BEVEL_SHOT=$work/memory.png "$demo") ||
  fail "the memory driver's full run ended with status $?"
(cd "$data" && BEVEL_DRIVER=memory BEVEL_INPUT=$work/first.script BEVEL_SHOT=$work/memory14.png "$demo") \
  2>"$work/memory14.log" || status=$?
[ "$status" -eq 2 ] || fail "fourteen presses should run out in the wait (status 2), got $status"
to_rgb "$work/memory.png" "$work/memory.rgb"
to_rgb "$work/memory14.png" "$work/memory14.rgb"
size=$(identify -format '%wx%h' "$work/memory14.png")

# --- the demo in a window of its own X server -----------------------------------
xvfb_start "$work"
say "Xvfb on $DISPLAY"
xvfb_launch "$data" "$work/demo.log" env BEVEL_DRIVER=sdl BEVEL_SHOT="$work/sdl.png" "$demo"
xvfb_window

button() {
  case ${1:-left} in
    left) echo 1 ;; middle) echo 2 ;; right) echo 3 ;; *) fail "unknown button $1" ;;
  esac
}
# After the last press the demo may end, and its window go, before the release is
# sent: from then on xdotool may find no window.
replay() {
  local ended=0 mode=${2:-}
  while read -r verb a b c; do
    case $verb in
      move) xdotool mousemove --window "$wid" "$a" "$b" ;;
      press) xdotool mousemove --window "$wid" "$a" "$b" mousedown "$(button "$c")" ;;
      release) xdotool mousemove --window "$wid" "$a" "$b" mouseup "$(button "$c")" 2>/dev/null || [ "$ended" -eq 1 ] ;;
      wait) sleep "$(awk "BEGIN { print $a / 1000 }")" ;;
      *) fail "cannot replay '$verb'" ;;
    esac
    if [ "$verb" = press ] && [ "$mode" = last ]; then ended=1; fi
  done <"$1"
}
replay "$work/first.script"

# The pointer leaves the window so that the capture shows the frame alone.
xdotool mousemove 1599 1199
capture() {
  xwd -id "$wid" -nobdrs -silent >"$work/window.xwd" 2>/dev/null || return 1
  "$convert" "xwd:$work/window.xwd" -crop "$size+0+0" +repage "$work/window.png" &&
    to_rgb "$work/window.png" "$work/window.rgb" && cmp -s "$work/window.rgb" "$work/memory14.rgb"
}
if ! poll 20 capture; then
  differ=$(compare -metric AE "$work/window.png" "$work/memory14.png" "$work/diff.png" 2>&1 || true)
  fail "after fourteen presses the window differs from the memory driver's picture in $differ pixels (see $work)"
fi
say "after fourteen presses the window matches the memory driver's picture"

replay "$work/rest.script" last
ended "$launched_pid" status
[ "$status" -eq 0 ] || fail "the demo ended with status $status: $(cat "$work/demo.log")"
to_rgb "$work/sdl.png" "$work/sdl.rgb"
cmp -s "$work/sdl.rgb" "$work/memory.rgb" || fail "the last picture differs from the memory driver's (see $work)"
say "the fifteenth press ends the demo with status 0 and the memory driver's last picture"
