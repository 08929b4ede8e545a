#!/usr/bin/env bash
# bevel-colors typed through a real VNC client on the vnc driver, and bevel-demo on
# the memory driver with mirror=vnc (no script: the viewer is its input): each ends
# with status 0 and the memory driver's picture of the same input, which the viewer
# was shown too.
#   vnc_colors_mirror.sh DEMO COLORS CLIENT DATA_DIR SCRIPT WORK_DIR
set -euo pipefail
demo=$1 colors=$2 client=$3 data=$4 script=$5 work=$6
test_name="vnc colors and mirror test"
. "$(dirname "$0")/vnc.sh"

# --- bevel-colors: the keys of its memory test, Esc last ----------------------------
printf 'key %s\n' c q q w a Q z x esc m q q a a esc s r esc >"$work/keys-first"
printf 'key esc\n' >"$work/keys-rest"
cat "$work/keys-first" "$work/keys-rest" >"$work/keys"
references "$colors" 640x480x256 "$work/keys" colors
references "$colors" 640x480x256 "$work/keys-first" colors-first
# through_viewer WHAT PROG NAME DRIVER FIRST SHOWN REST EXPECTED: PROG on DRIVER (its
# port: $port) played by the viewer, FIRST until it is shown $work/SHOWN.rgb, then
# REST; it must end with status 0 and its last picture ($work/NAME.png) EXPECTED's.
through_viewer() {
  local what=$1 prog=$2 name=$3 driver=$4 first=$5 shown=$6 rest=$7 expected=$8 status
  start "$prog" "$work/$name.log" BEVEL_DRIVER="$driver" BEVEL_SHOT="$work/$name.png"
  "$client" --script "$first" --until "$work/$shown.rgb" 127.0.0.1 "$port" >"$work/client.log" ||
    fail "$what: the viewer's picture is not the memory driver's ($(cat "$work/client.log"))"
  "$client" --script "$rest" 127.0.0.1 "$port" >>"$work/client.log" || fail "$what: the last input"
  finish status
  [ "$status" -eq 0 ] || fail "$what ended with status $status: $(cat "$work/$name.log")"
  to_rgb "$work/$name.png" "$work/$name.rgb"
  cmp -s "$work/$name.rgb" "$work/$expected.rgb" || fail "$what: the last picture differs (see $work)"
}

port=$(free_port)
through_viewer bevel-colors "$colors" colors-vnc "vnc port=$port" "$work/keys-first" colors-first \
  "$work/keys-rest" colors
say "bevel-colors follows the viewer's keys to the memory driver's picture"

# --- mirror=vnc on the memory driver ---------------------------------------------
split_script "$script"
references "$demo" 640x480x16 "$work/events" memory
references "$demo" 640x480x16 "$work/first" memory14
port=$(free_port)
through_viewer "mirror=vnc on memory" "$demo" mirror "memory 640x480x16 mirror=vnc:port=$port" "$work/first" \
  memory14 "$work/rest" memory
say "mirror=vnc on the memory driver shows the viewer the memory driver's picture and takes its clicks"

# A scripted run with a view-only mirror ends with its script, as without one.
status=0
(cd "$data" && BEVEL_DRIVER="memory mirror=vnc:port=$(free_port),view-only" BEVEL_INPUT=$work/events \
  BEVEL_SHOT=$work/scripted.png "$demo") >"$work/scripted.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "a scripted run with a view-only mirror: status $status: $(cat "$work/scripted.log")"
say "a scripted run with a view-only mirror ends as its script says"
