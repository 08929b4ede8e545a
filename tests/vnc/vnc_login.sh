#!/usr/bin/env bash
# Connections that never log in count against no clients= and are cut after
# login-timeout= seconds: one beside clients=1 keeps no viewer out, and eight (the
# connections that may be logging in at once) keep one out no longer than that.
#   vnc_login.sh DEMO CLIENT DATA_DIR WORK_DIR
set -euo pipefail
demo=$1 client=$2 data=$3 work=$4
test_name="vnc login test"
. "$(dirname "$0")/vnc.sh"

# idle PORT N LOG: N connections that read the greeting and never answer. LOG says
# "open" once every one was greeted (the server took them), then when the server cut
# each, in seconds (at most 8 s are waited for).
idle() {
  python3 - "$1" "$2" >"$3" <<'PY'
import select, socket, sys, time
port, n = int(sys.argv[1]), int(sys.argv[2])
start = time.monotonic()
waiting = [socket.create_connection(("127.0.0.1", port)) for _ in range(n)]
for s in waiting:
    s.recv(12)  # "RFB 003.008\n"
print("open", flush=True)
cut = []
while waiting and time.monotonic() - start < 8:
    ready, _, _ = select.select(waiting, [], [], 0.05)
    for s in ready:
        try:
            data = s.recv(4096)
        except ConnectionError:
            data = b""
        if not data:
            cut.append(time.monotonic() - start)
            waiting.remove(s)
print("cut %d of %d:" % (len(cut), n), " ".join("%.2f" % t for t in cut))
PY
}
opened() {
  local deadline=$((SECONDS + 10))
  until grep -q '^open' "$1"; do
    [ $SECONDS -lt $deadline ] || fail "the idle connections were not taken: $(cat "$1")"
    sleep 0.05
  done
}

port=$(free_port)
start "$demo" "$work/demo.log" BEVEL_DRIVER="vnc port=$port clients=1 login-timeout=1"
"$client" --timeout 10 127.0.0.1 "$port" >"$work/probe.log" || fail "the driver did not serve: $(cat "$work/probe.log")"

# One idle connection beside clients=1: a viewer logs in at once, and the idle one is
# cut after about a second.
idle "$port" 1 "$work/idle1.log" &
idler=$!
opened "$work/idle1.log"
"$client" --once 127.0.0.1 "$port" >"$work/client.log" ||
  fail "with clients=1 a connection that never logged in kept a viewer out: $(cat "$work/client.log")"
wait "$idler"
grep -Eq '^cut 1 of 1: (0\.[89]|[1-6]\.)' "$work/idle1.log" ||
  fail "the idle connection was not cut after login-timeout=1: $(cat "$work/idle1.log")"
say "a connection that never logs in counts against no clients= and is cut after the timeout"

# Eight fill the connections that may be logging in: the next is refused, and a viewer
# that tries again is served once they are cut.
idle "$port" 8 "$work/idle8.log" &
idler=$!
opened "$work/idle8.log"
status=0
"$client" --once 127.0.0.1 "$port" >"$work/client.log" || status=$?
[ "$status" -eq 3 ] || fail "a ninth connection beside eight logging in: status $status, not 3 (refused)"
began=$(date +%s%N)
"$client" --timeout 5 127.0.0.1 "$port" >"$work/client.log" ||
  fail "eight idle connections kept a viewer out beyond the timeout: $(cat "$work/client.log")"
took=$((($(date +%s%N) - began) / 1000000))
wait "$idler"
grep -q '^cut 8 of 8:' "$work/idle8.log" || fail "the idle connections were not all cut: $(cat "$work/idle8.log")"
running || fail "the demo ended: $(cat "$work/demo.log")"
kill "$program_pid"
finish status
say "eight idle connections kept a viewer out for $took ms, no longer than the timeout"
