# Shared by the Xvfb tests (sourced): an X server of the test's own, waits with
# timeouts, and clean-up that always takes the server and the program down.
#   xvfb_start WORK_DIR       starts Xvfb on a display number it picks, sets DISPLAY
#   xvfb_launch DIR LOG CMD...  starts a program in DIR in the background (pid: launched_pid)
#   xvfb_window               waits for the launched program's window, found by its title (its id: wid)
#   poll SECONDS CMD...       retries CMD every 0.1 s until it succeeds or time is up
#   ended PID STATUS_VAR      waits up to 20 s for PID to end, stores its exit status
# The caller sets test_name (its lines start with it: say, fail and to_rgb come from
# test_begin.sh) and work (emptied).
[ -n "${test_begun:-}" ] || . "$(dirname "${BASH_SOURCE[0]}")/test_begin.sh"

xvfb_pid="" launched_pid="" launched_log=""
# Under set -e a failed kill (of a program that has already ended) would end the
# clean-up before the server is taken down, and a server left running holds the test's
# output open, so that ctest waits for ever.
xvfb_cleanup() {
  if [ -n "$launched_pid" ]; then kill "$launched_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  return 0
}
trap xvfb_cleanup EXIT

poll() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

xvfb_start() {
  local work=$1
  command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xwd >/dev/null ||
    fail "Xvfb, xdotool and xwd are needed (scripts/bootstrap installs them)"
  # A display file left by an earlier server would be read before the new one
  # empties it.
  rm -f "$work/display"
  # -noreset: a server that resets when its last client leaves refuses connections
  # meanwhile, and tests that end one program and start the next hit that moment.
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  poll 20 grep -q '[0-9]' "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=:$(tr -dc '0-9' <"$work/display")
  # The pointer starts far from where the windows open.
  xdotool mousemove 1599 1199
}

# The window is found by its title, the program's name (the command's last word),
# unless the caller sets window_title after the launch (a title= word).
xvfb_launch() {
  local dir=$1 log=$2
  shift 2
  (cd "$dir" && exec "$@") >"$log" 2>&1 &
  launched_pid=$! launched_log=$log
  window_title=$(basename "${!#}")
}

find_window() {
  wid=$(xdotool search --onlyvisible --name "^${window_title}\$" 2>/dev/null | head -n 1) && [ -n "$wid" ]
}
# Generous: on a loaded machine SDL can take many seconds to open its first window.
xvfb_window() {
  poll 60 find_window && return 0
  local state="has ended"
  [ -n "$launched_pid" ] && kill -0 "$launched_pid" 2>/dev/null && state="is still running"
  fail "no window titled \"$window_title\" appeared within 60 s (the program $state; its output: $(cat "$launched_log" 2>/dev/null))"
}

not_running() { ! kill -0 "$1" 2>/dev/null; }
ended() {
  poll 20 not_running "$1" || fail "the program did not end"
  local code=0
  wait "$1" || code=$?
  [ "$1" = "$launched_pid" ] && launched_pid=""
  printf -v "$2" '%d' "$code"
}
