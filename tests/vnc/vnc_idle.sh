#!/usr/bin/env bash
# With nobody watching, the program on the vnc driver sleeps: none of its threads
# wakes while no viewer is connected and no input comes. A signal asking it to end
# still ends it at once, a viewer connected (its thread beside the program's).
#   vnc_idle.sh DEMO CLIENT DATA_DIR WORK_DIR
set -euo pipefail
demo=$1 client=$2 data=$3 work=$4
test_name="vnc idle test"
. "$(dirname "$0")/vnc.sh"

# Every thread of the program and the times it has given up or been taken off its
# core so far, one "TID SWITCHES" line a thread.
switches() {
  local task
  for task in /proc/"$program_pid"/task/*; do
    awk -v tid="${task##*/}" '/ctxt_switches/ { n += $2 } END { print tid, n }' "$task/status"
  done
}

port=$(free_port)
start "$demo" "$work/demo.log" BEVEL_DRIVER="vnc port=$port"
"$client" --timeout 10 127.0.0.1 "$port" >"$work/probe.log" || fail "the driver did not serve: $(cat "$work/probe.log")"
sleep 0.5  # the probe's connection ended
switches >"$work/before"
sleep 1.5
switches >"$work/after"
running || fail "the program ended while idle: $(cat "$work/demo.log")"
cmp -s "$work/before" "$work/after" ||
  fail "the program's threads woke with nobody watching (thread, switches, before and after): $(paste "$work/before" "$work/after" | tr '\n' ';')"
say "no thread woke in 1.5 s with nobody watching ($(wc -l <"$work/after") threads)"

printf 'wait 20000\n' >"$work/wait.script"
"$client" --timeout 10 --script "$work/wait.script" 127.0.0.1 "$port" >"$work/viewer.log" 2>&1 &
viewer=$!
deadline=$((SECONDS + 10))
until [ "$(ls /proc/"$program_pid"/task | wc -l)" -gt "$(wc -l <"$work/after")" ]; do
  [ $SECONDS -lt $deadline ] || fail "the viewer's connection was not taken: $(cat "$work/viewer.log")"
  sleep 0.05
done
kill -TERM "$program_pid"
finish status
kill "$viewer" 2>/dev/null || true
[ "$status" -eq 143 ] || fail "SIGTERM with a viewer connected ended the program with status $status, not by the signal (143): $(cat "$work/demo.log")"
say "SIGTERM ended the program at once with a viewer connected"
