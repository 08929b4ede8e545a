#!/usr/bin/env bash
# bevel-demo on the vnc driver in one mode, clicked through a real VNC client
# (libvncclient): after fourteen presses the client's picture equals the memory
# driver's of the same input pixel for pixel; the fifteenth ends the demo with status
# 0 and the memory driver's last picture.
#   vnc_demo.sh DEMO CLIENT DATA_DIR SCRIPT WORK_DIR MODE
set -euo pipefail
demo=$1 client=$2 data=$3 script=$4 work=$5 mode=$6
test_name="vnc demo test ($mode)"
. "$(dirname "$0")/vnc.sh"

split_script "$script"
references "$demo" "$mode" "$work/events" memory
references "$demo" "$mode" "$work/first" memory14
format=()
[[ $mode == *x32768 ]] && format=(--rgb555)

port=$(free_port)
start "$demo" "$work/demo.log" BEVEL_DRIVER="vnc $mode port=$port" BEVEL_SHOT="$work/vnc.png"
"$client" "${format[@]}" --script "$work/first" --until "$work/memory14.rgb" --shot "$work/client14.rgb" \
  127.0.0.1 "$port" >"$work/client.log" ||
  fail "after fourteen presses the client's picture is not the memory driver's ($(cat "$work/client.log"); see $work)"
say "after fourteen presses the client shows the memory driver's picture"
"$client" "${format[@]}" --script "$work/rest" 127.0.0.1 "$port" >>"$work/client.log" ||
  fail "the client could not send the last press: $(cat "$work/client.log")"
finish status
[ "$status" -eq 0 ] || fail "the demo ended with status $status: $(cat "$work/demo.log")"
to_rgb "$work/vnc.png" "$work/vnc.rgb"
cmp -s "$work/vnc.rgb" "$work/memory.rgb" || fail "the last picture differs from the memory driver's (see $work)"
say "the fifteenth press ends the demo with status 0 and the memory driver's last picture"
