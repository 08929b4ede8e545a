#!/usr/bin/env bash
# The sdl driver under a real X server: runs bevel-kitdemo in an Xvfb window, clicks
# it with xdotool where data/kitdemo.script clicks, captures the window and compares
# it pixel by pixel (RGB) with the memory driver's picture of the same script.
#   kitdemo_xvfb.sh DEMO DATA_DIR SCRIPT WORK_DIR [SCALE [MODE]]
# MODE (say 800x600x16) is given to both drivers; without it they use their default.
# With SCALE > 1 the window is that many times larger and every frame pixel must be
# a SCALE x SCALE block of one colour: the capture is sampled back to frame size.
set -euo pipefail
demo=$1 data=$2 script=$3 work=$4 scale=${5:-1} mode=${6:-}

test_name="xvfb test (scale $scale${mode:+, $mode})"
. "$(dirname "$0")/xvfb.sh"

# --- the references: the memory driver's pictures of the script, and of no clicks --
run_memory() {
  (cd "$data" && BEVEL_DRIVER="memory $mode" BEVEL_INPUT=$1 BEVEL_SHOT=$2 "$demo") ||
    fail "the memory driver run of $1 ended with status $?"
}
run_memory "$script" "$work/memory.png"
printf 'key esc\n' >"$work/no-clicks.script"
run_memory "$work/no-clicks.script" "$work/no-clicks.png"
to_rgb "$work/memory.png" "$work/memory.rgb"
to_rgb "$work/no-clicks.png" "$work/no-clicks.rgb"
cmp -s "$work/memory.rgb" "$work/no-clicks.rgb" && fail "the script's clicks leave no mark: nothing to compare"
size=$(identify -format '%wx%h' "$work/memory.png")

# --- the demo in a window of its own X server ------------------------------------
xvfb_start "$work"
say "Xvfb on $DISPLAY"
xvfb_launch "$data" "$work/demo.log" env BEVEL_DRIVER="sdl $mode scale=$scale" "$demo"
xvfb_window

# --- the script's pointer lines, with the real pointer --------------------------------
at() { echo $(($1 * scale + scale / 2)) $(($2 * scale + scale / 2)); }
button() {
  case ${1:-left} in
    left) echo 1 ;; middle) echo 2 ;; right) echo 3 ;; *) fail "unknown button $1" ;;
  esac
}
keys=()
while read -r verb a b c; do
  if [ ${#keys[@]} -gt 0 ] && [ -n "$verb" ] && [ "$verb" != key ]; then
    fail "the script has '$verb' after a key: keys are sent only after the capture"
  fi
  case $verb in
    '') ;;
    move) xdotool mousemove --window "$wid" $(at "$a" "$b") ;;
    press) xdotool mousemove --window "$wid" $(at "$a" "$b") mousedown "$(button "$c")" ;;
    release) xdotool mousemove --window "$wid" $(at "$a" "$b") mouseup "$(button "$c")" ;;
    wait) sleep "$(awk "BEGIN { print $a / 1000 }")" ;;
    key) keys+=("$a") ;;
    *) fail "cannot replay '$verb'" ;;
  esac
done < <(sed 's/#.*//' "$script")

# The pointer leaves the window so that the capture shows the frame alone.
xdotool mousemove 1599 1199

capture() {
  xwd -id "$wid" -nobdrs -silent >"$work/sdl.xwd" 2>/dev/null || return 1
  "$convert" "xwd:$work/sdl.xwd" -sample "$size!" "$work/sdl.png" &&
    to_rgb "$work/sdl.png" "$work/sdl.rgb" && cmp -s "$work/sdl.rgb" "$work/memory.rgb"
}
if ! poll 20 capture; then
  differ=$(compare -metric AE "$work/sdl.png" "$work/memory.png" "$work/diff.png" 2>&1 || true)
  fail "the window differs from the memory driver's picture in $differ pixels (see $work)"
fi
say "the window matches the memory driver's picture pixel for pixel"

if [ "$scale" -gt 1 ]; then
  "$convert" "xwd:$work/sdl.xwd" -sample "$size!" -sample "$((100 * scale))%" "$work/blocks.png"
  "$convert" "xwd:$work/sdl.xwd" -crop "$(identify -format '%wx%h' "$work/blocks.png")+0+0" +repage \
    "$work/window.png"
  to_rgb "$work/blocks.png" "$work/blocks.rgb"
  to_rgb "$work/window.png" "$work/window.rgb"
  cmp -s "$work/blocks.rgb" "$work/window.rgb" || fail "frame pixels are not ${scale}x${scale} blocks"
fi

# --- the script's keys end the demo ------------------------------------------------
xdotool mousemove --window "$wid" 1 1
for key in "${keys[@]}"; do
  case $key in
    esc) xdotool key --clearmodifiers Escape ;;
    *) fail "cannot replay key '$key'" ;;
  esac
done
ended "$launched_pid" status
[ "$status" -eq 0 ] || fail "the demo ended with status $status: $(cat "$work/demo.log")"
say "the demo ended with status 0"
