#!/usr/bin/env bash
# The sdl driver's keyboard and close button under a real X server.
#   sdl_input_xvfb.sh KEY_PROBE DEMO WMCLOSE WORK_DIR
# Keys typed with xdotool must reach getkey as the kit's codes, and the probe's
# palette change after each key must show on the pixels it drew before; closing the
# window must end the program with status 0 after leaving graphics mode (its last
# picture reaches BEVEL_SHOT).
set -euo pipefail
probe=$1 demo=$2 wmclose=$3 work=$4

test_name="sdl input test"
. "$(dirname "$0")/xvfb.sh"
xvfb_start "$work"

# X key name, then the code the kit must deliver for it.
keys=(
  a 97            shift+a 65        3 51              space 32
  shift+1 33      asciitilde 126    Return 13         KP_Enter 13
  BackSpace 8     Tab 9             ctrl+c 3          ctrl+z 26
  F1 315          F10 324           F11 389           F12 390
  Up 328          Down 336          Left 331          Right 333
  Home 327        End 335           Prior 329         Next 337
  Insert 338      Delete 339        KP_Home 327       KP_Next 337
  Shift_L -       Escape 27
)
# Accented letters are left to the key table's own test (kit.SdlKeys): xdotool types
# a keysym the X key map lacks by remapping a spare keycode on the fly, and under load
# the client can read such a key before it has the new map, so it is sometimes lost.
# ("-": a key of no code of its own, which must deliver nothing.)

xvfb_launch "$work" "$work/probe.log" env BEVEL_DRIVER=sdl "$probe"
probe_pid=$launched_pid
xvfb_window
xdotool mousemove --window "$wid" 10 10
expected=()
last=$((${#keys[@]} - 2))
for ((i = 0; i < last; i += 2)); do
  xdotool key --clearmodifiers "${keys[i]}"
  [ "${keys[i + 1]}" = - ] || expected+=("${keys[i + 1]}")
done
colour="srgb(0,$((8 * ${#expected[@]} % 256)),255)"
window_colour() {
  shown=$(xwd -id "$wid" -nobdrs -silent 2>/dev/null | "$convert" xwd:- -format '%[pixel:p{5,5}]' info:) &&
    [ "$shown" = "$colour" ]
}
poll 20 window_colour || fail "after ${#expected[@]} keys the window shows $shown, not $colour"
say "the palette change after the last key shows on the pixels drawn before it"
xdotool key --clearmodifiers "${keys[last]}"
expected+=("${keys[last + 1]}")
ended "$probe_pid" status
[ "$status" -eq 0 ] || fail "the key probe ended with status $status: $(cat "$work/probe.log")"
printf '%s\n' "${expected[@]}" >"$work/expected.txt"
if ! diff -u "$work/expected.txt" "$work/probe.log" >"$work/keys.diff"; then
  cat "$work/keys.diff"
  fail "the keys arrived as other codes (- expected, + delivered; the table is in $0)"
fi
say "${#expected[@]} keys arrived with their codes"

# The close button: status 0, and the picture taken on the way out of graphics mode.
# The window is titled by BEVEL_DRIVER's title= word here, not by the program's name.
xvfb_launch "$work" "$work/demo.log" env BEVEL_DRIVER="sdl title=kiosk-one" BEVEL_SHOT="$work/closed.png" "$demo"
demo_pid=$launched_pid
window_title=kiosk-one
xvfb_window
"$wmclose" "$wid" || fail "could not send the close request"
ended "$demo_pid" status
[ "$status" -eq 0 ] || fail "closing the window ended the demo with status $status: $(cat "$work/demo.log")"
[ -s "$work/closed.png" ] || fail "closing the window did not leave graphics mode through the kit (no BEVEL_SHOT)"
say "closing the window ended the demo with status 0 and its picture saved"
