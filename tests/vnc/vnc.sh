# Shared by the vnc tests (sourced): free ports, the programs on the vnc driver in the
# background, the memory driver's references, and clean-up that always ends what was
# started. The caller sets test_name (its lines start with it: say and fail, from
# ../e2e/test_begin.sh), work (emptied), data and client (the test client's path;
# afterwards $client runs it).
#   free_port                  prints a TCP port free on the loopback now
#   references PROG MODE SCRIPT NAME   $work/NAME.rgb (and .png): PROG's last picture
#                              on the memory driver in MODE with SCRIPT (any status)
#   start PROG LOG ENV...      starts PROG in $data with the settings ENV (pid: program_pid)
#   finish STATUS_VAR          waits up to 20 s for the program, stores its status
#   split_script SCRIPT        $work/events (comment-free), $work/first (the first
#                              fourteen presses) and $work/rest (the fifteenth on)
[ -n "${test_begun:-}" ] || . "$(dirname "${BASH_SOURCE[0]}")/../e2e/test_begin.sh"

# The client's library keeps a few bytes to the end that the leak checker of a
# sanitizer build would report as the client's failure; the programs are checked.
client_binary=$client
vnc_client() { ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 "$client_binary" "$@"; }
client=vnc_client

program_pid=""
vnc_cleanup() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  return 0
}
trap vnc_cleanup EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

references() {
  local prog=$1 mode=$2 script=$3 name=$4
  (cd "$data" && BEVEL_DRIVER="memory $mode" BEVEL_INPUT=$script BEVEL_SHOT=$work/$name.png "$prog") \
    >"$work/$name.log" 2>&1 || true
  [ -s "$work/$name.png" ] || fail "the memory driver left no picture for $name: $(cat "$work/$name.log")"
  to_rgb "$work/$name.png" "$work/$name.rgb"
}

start() {
  local prog=$1 log=$2
  shift 2
  (cd "$data" && exec env "$@" "$prog") >"$log" 2>&1 &
  program_pid=$!
}

running() { [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; }

finish() {
  local deadline=$((SECONDS + 20))
  while running; do
    [ $SECONDS -lt $deadline ] || fail "the program did not end"
    sleep 0.05
  done
  local code=0
  wait "$program_pid" || code=$?
  program_pid=""
  printf -v "$1" '%d' "$code"
}

split_script() {
  sed 's/#.*//; /^[[:space:]]*$/d' "$1" >"$work/events"
  local presses last
  presses=$(grep -c '^press' "$work/events")
  [ "$presses" -eq 15 ] || fail "the script has $presses presses, not 15"
  last=$(grep -n '^press' "$work/events" | tail -n 1 | cut -d: -f1)
  head -n $((last - 2)) "$work/events" >"$work/first"
  tail -n +$((last - 1)) "$work/events" >"$work/rest"
}
