#!/usr/bin/env bash
# bevel-demo on the sdl driver loses its X display while it waits for input: twenty
# times its connection is killed (xkill, as a user or a window manager does), twenty
# times the X server itself is killed. Every time the program must end within 10 s,
# with a non-zero status and the one line that names the lost display.
#   sdl_lost_display_xvfb.sh DEMO DATA_DIR WORK_DIR [ROUNDS]
set -euo pipefail
demo=$1 data=$2 work=$3 rounds=${4:-20}

test_name="lost display xvfb test"
. "$(dirname "$0")/xvfb.sh"
command -v xkill >/dev/null || fail "xkill is needed (x11-utils; scripts/bootstrap installs it)"

# Waits up to 10 s for the program to end; checks its status and its last words.
ends_naming_the_display() {  # round, how
  if ! poll 10 not_running "$launched_pid"; then
    fail "round $1 ($2): the program still runs 10 s after its display was lost: $(cat "$launched_log")"
  fi
  local code=0
  wait "$launched_pid" || code=$?
  launched_pid=""
  [ "$code" -ne 0 ] || fail "round $1 ($2): the program ended with status 0"
  grep -q "^bevel: sdl driver: lost the connection to the X display :[0-9]" "$launched_log" ||
    fail "round $1 ($2): status $code, but not the line naming the lost display: $(cat "$launched_log")"
  [ "$(wc -l <"$launched_log")" -eq 1 ] || fail "round $1 ($2): more than one line: $(cat "$launched_log")"
}

start_demo() {  # round
  xvfb_launch "$data" "$work/demo$1.log" env BEVEL_DRIVER=sdl "$demo"
  xvfb_window
}

xvfb_start "$work"
for ((i = 1; i <= rounds; i++)); do
  start_demo "$i"
  xkill -id "$wid" >/dev/null 2>&1 || fail "round $i: xkill could not kill window $wid"
  ends_naming_the_display "$i" "connection killed"
done
say "$rounds killed connections: the program ended every time"

for ((i = 1; i <= rounds; i++)); do
  [ -n "$xvfb_pid" ] || xvfb_start "$work"
  start_demo "s$i"
  kill -KILL "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
  ends_naming_the_display "$i" "server killed"
done
say "$rounds killed servers: the program ended every time"
