#!/usr/bin/env bash
# The kit's pointer reaches the viewers that take cursor shapes: the program's arrow
# in its pointer colours, and where the pointer is as another viewer moves it, on
# the vnc driver (both pixel formats) and on a mirror beside the memory driver. The
# served picture never shows it: the other tests compare it with the memory driver's.
#   vnc_pointer.sh DEMO CLIENT DATA_DIR WORK_DIR
set -euo pipefail
demo=$1 client=$2 data=$3 work=$4
test_name="vnc pointer test"
. "$(dirname "$0")/vnc.sh"

# bevel-demo's pointer: red, outlined in black.
printf 'move 300 200\nwait 100\nmove 123 321\nwait 100\n' >"$work/moves"
for setting in "vnc 640x480x256" "vnc 640x480x32768" "memory 640x480x256 mirror=vnc:"; do
  port=$(free_port)
  case $setting in
    *mirror=vnc:) driver="${setting}port=$port" ;;
    *) driver="$setting port=$port" ;;
  esac
  start "$demo" "$work/demo.log" BEVEL_DRIVER="$driver"
  "$client" --pointer 123,321 --arrow ff0000,000000 --timeout 10 127.0.0.1 "$port" >"$work/watcher.log" &
  watcher=$!
  "$client" --script "$work/moves" 127.0.0.1 "$port" >"$work/mover.log" || fail "$driver: the moves: $(cat "$work/mover.log")"
  wait "$watcher" || fail "$driver: the watching viewer was not shown the pointer: $(cat "$work/watcher.log")"
  running || fail "$driver: the demo ended: $(cat "$work/demo.log")"
  kill "$program_pid"
  finish status
  say "$driver: a watching viewer is sent the kit's arrow and follows another viewer's pointer"
done
