#!/usr/bin/env bash
# Viewers that misbehave never block, slow or end the program: one sends a few
# hundred random bytes and leaves (at the greeting, and again after logging in), one
# asks for whole pictures and never reads them; meanwhile a second viewer clicks the
# demo through to its end, status 0 and the memory driver's last picture.
#   vnc_robust.sh DEMO CLIENT DATA_DIR SCRIPT WORK_DIR
set -euo pipefail
demo=$1 client=$2 data=$3 script=$4 work=$5
test_name="vnc robustness test"
. "$(dirname "$0")/vnc.sh"

split_script "$script"
references "$demo" 640x480x256 "$work/events" memory
references "$demo" 640x480x256 "$work/first" memory14

port=$(free_port)
start "$demo" "$work/demo.log" BEVEL_DRIVER="vnc port=$port clients=8" BEVEL_SHOT="$work/vnc.png"
"$client" --timeout 10 127.0.0.1 "$port" >"$work/probe.log" || fail "the driver did not serve: $(cat "$work/probe.log")"

# Garbage at the greeting, and after a well-formed greeting and "no security".
python3 - "$port" <<'PY' || fail "the garbage viewers could not connect"
import os, socket, sys
port = int(sys.argv[1])
random = os.urandom(400)
s = socket.create_connection(("127.0.0.1", port))
s.recv(12)
s.sendall(random)
s.close()
s = socket.create_connection(("127.0.0.1", port))
s.recv(12)
s.sendall(b"RFB 003.008\n")
s.recv(64)
s.sendall(b"\x01")  # security type None
s.recv(4)
s.sendall(b"\x01")  # shared
s.recv(4096)
s.sendall(random)
s.close()
PY
running || fail "garbage ended the program: $(cat "$work/demo.log")"

# The stalled viewer asks for the whole picture fifty times a second for six seconds
# and reads none of it; the demo is clicked meanwhile.
"$client" --stall 6 127.0.0.1 "$port" >"$work/stall.log" &
stalled=$!
sleep 0.5
began=$SECONDS
"$client" --script "$work/first" --until "$work/memory14.rgb" 127.0.0.1 "$port" >"$work/client.log" ||
  fail "beside a stalled viewer the picture after fourteen presses is wrong ($(cat "$work/client.log"))"
kill -0 "$stalled" 2>/dev/null || fail "the stalled viewer was gone before the clicks were done: $(cat "$work/stall.log")"
"$client" --script "$work/rest" 127.0.0.1 "$port" >>"$work/client.log" || fail "the last press: $(cat "$work/client.log")"
finish status
took=$((SECONDS - began))
[ "$status" -eq 0 ] || fail "the demo ended with status $status: $(cat "$work/demo.log")"
[ "$took" -lt 5 ] || fail "with a stalled viewer the fifteen presses took $took s"
to_rgb "$work/vnc.png" "$work/vnc.rgb"
cmp -s "$work/vnc.rgb" "$work/memory.rgb" || fail "the last picture differs from the memory driver's (see $work)"
wait "$stalled" 2>/dev/null || true
say "garbage and a stalled viewer leave the demo running, and a second viewer clicks it to its end"
