#!/usr/bin/env bash
# SDL's wake-up message reaching the server after the window is gone (see
# sdl_wakeup_check.cpp): the program ends with status 0 and says nothing of it.
#   sdl_wakeup_xvfb.sh CHECK WORK_DIR
set -euo pipefail
check=$1 work=$2

test_name="sdl wake-up xvfb test"
. "$(dirname "$0")/xvfb.sh"
xvfb_start "$work"
status=0
"$check" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] && [ "$(cat "$work/out")" = ended ] && [ ! -s "$work/err" ] ||
  fail "status $status, output \"$(cat "$work/out")\", errors: $(cat "$work/err")"
say "a wake-up for a window that is gone ends nothing"
