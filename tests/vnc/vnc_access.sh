#!/usr/bin/env bash
# Who may see and click the vnc driver: view-only viewers' clicks are ignored; with a
# password file a wrong password (or none) is refused and the right one accepted,
# and a file others can read is refused without a word of it printed; clients=1
# refuses a second viewer.
#   vnc_access.sh DEMO CLIENT DATA_DIR SCRIPT WORK_DIR
set -euo pipefail
demo=$1 client=$2 data=$3 script=$4 work=$5
test_name="vnc access test"
. "$(dirname "$0")/vnc.sh"

split_script "$script"
: >"$work/none"
references "$demo" 640x480x256 "$work/none" start
references "$demo" 640x480x256 "$work/events" memory

# --- view-only: all fifteen presses, and the picture and the program stay ---------
port=$(free_port)
start "$demo" "$work/view-only.log" BEVEL_DRIVER="vnc port=$port view-only"
"$client" --script "$work/events" 127.0.0.1 "$port" >"$work/client.log" || fail "view-only: $(cat "$work/client.log")"
"$client" --until "$work/start.rgb" --timeout 2 127.0.0.1 "$port" >>"$work/client.log" ||
  fail "view-only: the clicks changed the picture"
sleep 0.2
running || fail "view-only: the clicks ended the demo: $(cat "$work/view-only.log")"
kill "$program_pid"
finish status
say "a view-only viewer's fifteen presses change nothing"

# --- passwords -----------------------------------------------------------------------
secret="s3cret-Pw"
printf '%s\n' "$secret" >"$work/password"
printf 'wrong-Pw\n' >"$work/wrong"
chmod 600 "$work/password" "$work/wrong"
port=$(free_port)
start "$demo" "$work/password.log" BEVEL_DRIVER="vnc port=$port password-file=$work/password"
status=0
"$client" --password-file "$work/wrong" 127.0.0.1 "$port" >"$work/client.log" || status=$?
[ "$status" -eq 4 ] || fail "a wrong password: status $status, not 4 (refused): $(cat "$work/client.log")"
status=0
"$client" --once 127.0.0.1 "$port" >"$work/client.log" || status=$?
[ "$status" -eq 4 ] || fail "no password: status $status, not 4 (refused)"
"$client" --password-file "$work/password" --script "$work/events" 127.0.0.1 "$port" >"$work/client.log" ||
  fail "the right password was not accepted: $(cat "$work/client.log")"
finish status
[ "$status" -eq 0 ] || fail "the demo clicked after a right password ended with status $status"
grep -q "$secret" "$work"/*.log && fail "the password shows in the output"
say "a wrong password and none are refused, the right one is accepted"

chmod 644 "$work/password"
status=0
(cd "$data" && BEVEL_DRIVER="vnc port=$(free_port) password-file=$work/password" "$demo") >"$work/open.log" 2>&1 ||
  status=$?
[ "$status" -eq 1 ] || fail "a password file others can read: status $status, not 1"
grep -q "password file $work/password: others than its owner can read it" "$work/open.log" ||
  fail "a password file others can read: $(cat "$work/open.log")"
grep -q "$secret" "$work/open.log" && fail "the password shows in the message"
say "a password file others can read is refused, and not printed"

# --- clients=1 -------------------------------------------------------------------------
port=$(free_port)
start "$demo" "$work/clients.log" BEVEL_DRIVER="vnc port=$port clients=1"
"$client" --stall 2 127.0.0.1 "$port" >"$work/first-viewer.log" &
first=$!
sleep 0.5
status=0
"$client" --once 127.0.0.1 "$port" >"$work/client.log" || status=$?
[ "$status" -eq 3 ] || fail "clients=1: a second viewer got status $status, not 3 (refused)"
wait "$first" || fail "clients=1: the first viewer: $(cat "$work/first-viewer.log")"
"$client" --script "$work/events" 127.0.0.1 "$port" >"$work/client.log" ||
  fail "clients=1: a viewer after the first left was not served: $(cat "$work/client.log")"
finish status
[ "$status" -eq 0 ] || fail "clients=1: the demo ended with status $status"
say "clients=1 refuses a second viewer and serves the next"
