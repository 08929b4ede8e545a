#!/usr/bin/env bash
# A run recorded on the memory driver (any driver records) replays to the same
# picture, and a replay of a run the program ended itself ends the same way: status 0,
# no "ran out". The recording holds every event the program took, in the script's
# order, and nothing it never took.
#   record_memory.sh DEMO COLORS DATA_DIR DEMO_SCRIPT WORK_DIR
set -euo pipefail
demo=$1 colors=$2 data=$3 demo_script=$4 work=$5

test_name="record memory test"
. "$(dirname "$0")/test_begin.sh"

# check NAME PROGRAM SCRIPT TAKEN: records the scripted run, replays the recording; the
# first TAKEN event lines of the script are what the program took before it ended.
check() {
  local name=$1 program=$2 script=$3 taken=$4 status=0
  (cd "$data" && BEVEL_DRIVER=memory BEVEL_INPUT=$script BEVEL_SHOT=$work/$name.png BEVEL_RECORD=$work/$name.rec \
    "$program") 2>"$work/$name.err" || status=$?
  [ "$status" -eq 0 ] || fail "$name: the recorded run ended with status $status: $(cat "$work/$name.err")"
  grep -vE '^(#|wait )' "$work/$name.rec" >"$work/$name.recorded"
  sed 's/#.*//; /^[[:space:]]*$/d' "$script" | grep -v '^wait ' | head -n "$taken" >"$work/$name.taken"
  diff -u "$work/$name.taken" "$work/$name.recorded" || fail "$name: the recording is not what the program took"
  tail -n 1 "$work/$name.rec" | grep -qx '# end of the run' || fail "$name: the recording has no last line"
  status=0
  (cd "$data" && BEVEL_DRIVER=memory BEVEL_INPUT=$work/$name.rec BEVEL_SHOT=$work/$name-replay.png "$program") \
    2>"$work/$name-replay.err" || status=$?
  [ "$status" -eq 0 ] && [ ! -s "$work/$name-replay.err" ] ||
    fail "$name: the replay ended with status $status: $(cat "$work/$name-replay.err")"
  cmp -s "$work/$name.png" "$work/$name-replay.png" || fail "$name: the replay's picture differs from the run's"
  say "$name: $(wc -l <"$work/$name.recorded") events recorded, replayed to the same picture with status 0"
}

# The demo ends at its fifteenth press: the release after it is never taken.
events=$(sed 's/#.*//; /^[[:space:]]*$/d' "$demo_script" | grep -vc '^wait ')
check demo "$demo" "$demo_script" $((events - 1))
printf 'key %s\n' c q q w a Q z x esc m q q a a esc s r esc esc >"$work/colors.script"
check colors "$colors" "$work/colors.script" 19

# A recorded close ends the replay as a closed window does: status 0, the picture saved.
printf 'move 150 150\npress 150 150\nrelease 150 150\nclose\npress 150 300\n' >"$work/close.script"
status=0
(cd "$data" && BEVEL_DRIVER=memory BEVEL_INPUT=$work/close.script BEVEL_SHOT=$work/close.png "$demo") \
  2>"$work/close.err" || status=$?
[ "$status" -eq 0 ] && [ ! -s "$work/close.err" ] && [ -s "$work/close.png" ] ||
  fail "close: status $status, $(cat "$work/close.err")"
say "a close line ends the run with status 0 and its picture"
