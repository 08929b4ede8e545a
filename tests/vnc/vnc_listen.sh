#!/usr/bin/env bash
# With listen left alone the vnc driver serves the loopback address only: the
# machine's own other address is refused, and listen=0.0.0.0 serves it (so the
# refusal is the driver's doing). Skipped (77) on a machine with no IPv4 address but
# loopback.
#   vnc_listen.sh DEMO CLIENT DATA_DIR WORK_DIR
set -euo pipefail
demo=$1 client=$2 data=$3 work=$4
test_name="vnc listen test"
. "$(dirname "$0")/vnc.sh"

# --- the machine's other addresses -------------------------------------------------
command -v ip >/dev/null || fail "ip is needed to find the machine's addresses (iproute2; scripts/bootstrap installs it)"
address=$({ ip -4 -o addr show scope global 2>/dev/null || true; } | awk '{ sub("/.*", "", $4); print $4; exit }')
if [ -z "$address" ]; then
  say "skipped: this machine has no IPv4 address but loopback to try"
  exit 77
fi
port=$(free_port)
start "$demo" "$work/loopback.log" BEVEL_DRIVER="vnc port=$port"
"$client" --timeout 10 --shot "$work/loopback.rgb" 127.0.0.1 "$port" >"$work/client.log" ||
  fail "the loopback address was not served: $(cat "$work/client.log")"
status=0
"$client" --once "$address" "$port" >"$work/client.log" || status=$?
[ "$status" -eq 3 ] || fail "with listen left alone, $address:$port answered (status $status)"
kill "$program_pid"
finish status
port=$(free_port)
start "$demo" "$work/everywhere.log" BEVEL_DRIVER="vnc port=$port listen=0.0.0.0"
"$client" --timeout 10 "$address" "$port" >"$work/client.log" ||
  fail "listen=0.0.0.0 did not serve $address: $(cat "$work/client.log")"
kill "$program_pid"
finish status
say "with listen left alone $address is refused; listen=0.0.0.0 serves it"
