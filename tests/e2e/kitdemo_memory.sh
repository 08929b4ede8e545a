#!/usr/bin/env bash
# bevel-kitdemo on the memory driver: the ways it ends.
#   kitdemo_memory.sh DEMO WORK_DIR
set -euo pipefail
demo=$1 work=$2
test_name=kitdemo
. "$(dirname "$0")/test_begin.sh"
cd "$work"

# Runs the demo with the script $1 (none when empty); sets status, and leaves the
# picture in $2.png and the error stream in $2.err.
run() {
  status=0
  if [ -n "$1" ]; then
    BEVEL_DRIVER=memory BEVEL_INPUT=$1 BEVEL_SHOT=$2.png "$demo" 2>"$2.err" || status=$?
  else
    env -u BEVEL_INPUT BEVEL_DRIVER=memory BEVEL_SHOT=$2.png "$demo" 2>"$2.err" || status=$?
  fi
}
pixels() { "$convert" "$1" -alpha off -depth 8 rgb:-; }

# Five clicks end it by themselves; an Esc at once ends it with the scene alone.
for i in 1 2 3 4 5; do printf 'press %d 300 left\nrelease %d 300 left\n' $((40 * i)) $((40 * i)); done >five.script
run five.script five
[ "$status" -eq 0 ] || fail "five clicks: status $status, $(cat five.err)"
printf 'key esc\n' >esc.script
run esc.script esc
[ "$status" -eq 0 ] || fail "esc: status $status, $(cat esc.err)"
cmp -s <(pixels five.png) <(pixels esc.png) && fail "five clicks left no mark on the picture"

# A key other than Esc is no click: after it the script runs out in the wait.
printf 'key a\n' >key.script
run key.script key
[ "$status" -ne 0 ] || fail "a plain key ended the demo"

# No mouse: the scene is drawn, and the demo says in one line why it stops, status 1.
run "" nomouse
[ "$status" -eq 1 ] || fail "no mouse: status $status"
[ "$(wc -l <nomouse.err)" -eq 1 ] && grep -q "^bevel-kitdemo: no mouse: .*BEVEL_INPUT" nomouse.err ||
  fail "no mouse: not the one line wanted: $(cat nomouse.err)"
cmp -s <(pixels nomouse.png) <(pixels esc.png) || fail "no mouse: the scene differs from the one with a mouse"
echo "kitdemo: 5 clicks, Esc, a plain key and no mouse all end as they should"
