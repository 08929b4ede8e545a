#!/usr/bin/env bash
# bevel-colors typed through a real VNC client on the vnc driver, and bevel-demo on
# the memory driver with mirror=vnc (no script: the viewer is its input): each ends
# with status 0 and the memory driver's picture of the same input, which the viewer
# was shown too.
#   vnc_colors_mirror.sh DEMO COLORS CLIENT DATA_DIR SCRIPT WORK_DIR
set -euo pipefail
demo=$1 colors=$2 client=$3 data=$4 script=$5 work=$6
say() { echo "vnc colors and mirror test: $*"; }
fail() { say "FAILED: $*"; exit 1; }
rm -rf "$work" && mkdir -p "$work"
. "$(dirname "$0")/vnc.sh"

# --- bevel-colors: the keys of its memory test, Esc last ----------------------------
printf 'key %s\n' c q q w a Q z x esc m q q a a esc s r esc >"$work/keys-first"
printf 'key esc\n' >"$work/keys-rest"
cat "$work/keys-first" "$work/keys-rest" >"$work/keys"
references "$colors" 640x480x256 "$work/keys" colors
references "$colors" 640x480x256 "$work/keys-first" colors-first
port=$(free_port)
start "$colors" "$work/colors.log" BEVEL_DRIVER="vnc port=$port" BEVEL_SHOT="$work/colors-vnc.png"
"$client" --script "$work/keys-first" --until "$work/colors-first.rgb" 127.0.0.1 "$port" >"$work/client.log" ||
  fail "bevel-colors: the viewer's picture is not the memory driver's ($(cat "$work/client.log"))"
"$client" --script "$work/keys-rest" 127.0.0.1 "$port" >>"$work/client.log" || fail "bevel-colors: the last key"
finish status
[ "$status" -eq 0 ] || fail "bevel-colors ended with status $status: $(cat "$work/colors.log")"
to_rgb "$work/colors-vnc.png" "$work/colors-vnc.rgb"
cmp -s "$work/colors-vnc.rgb" "$work/colors.rgb" || fail "bevel-colors: the last picture differs (see $work)"
say "bevel-colors follows the viewer's keys to the memory driver's picture"

# --- mirror=vnc on the memory driver ---------------------------------------------
split_script "$script"
references "$demo" 640x480x16 "$work/events" memory
references "$demo" 640x480x16 "$work/first" memory14
port=$(free_port)
start "$demo" "$work/mirror.log" BEVEL_DRIVER="memory 640x480x16 mirror=vnc:port=$port" BEVEL_SHOT="$work/mirror.png"
"$client" --script "$work/first" --until "$work/memory14.rgb" 127.0.0.1 "$port" >"$work/client.log" ||
  fail "mirror=vnc on memory: the viewer's picture is not the memory driver's ($(cat "$work/client.log"))"
"$client" --script "$work/rest" 127.0.0.1 "$port" >>"$work/client.log" || fail "mirror=vnc on memory: the last press"
finish status
[ "$status" -eq 0 ] || fail "mirror=vnc on memory: the demo ended with status $status: $(cat "$work/mirror.log")"
to_rgb "$work/mirror.png" "$work/mirror.rgb"
cmp -s "$work/mirror.rgb" "$work/memory.rgb" || fail "mirror=vnc on memory: the last picture differs (see $work)"
say "mirror=vnc on the memory driver shows the viewer the memory driver's picture and takes its clicks"

# A scripted run with a view-only mirror ends with its script, as without one.
status=0
(cd "$data" && BEVEL_DRIVER="memory mirror=vnc:port=$(free_port),view-only" BEVEL_INPUT=$work/events \
  BEVEL_SHOT=$work/scripted.png "$demo") >"$work/scripted.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "a scripted run with a view-only mirror: status $status: $(cat "$work/scripted.log")"
say "a scripted run with a view-only mirror ends as its script says"
