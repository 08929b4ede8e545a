#!/usr/bin/env bash
# A run recorded in a real window (BEVEL_RECORD on the sdl driver under Xvfb, driven
# by xdotool) replays on the memory driver to the picture the window showed, pixel for
# pixel; the recording's event lines are what xdotool sent, in frame pixels at scale 1
# and 2; closing the window is recorded, so the replay ends as the run did (status 0,
# nothing on stderr).
#   record_xvfb.sh DEMO COLORS WMCLOSE DATA_DIR DEMO_SCRIPT WORK_DIR
set -euo pipefail
demo=$1 colors=$2 wmclose=$3 data=$4 demo_script=$5 work=$6

test_name="record xvfb test"
. "$(dirname "$0")/xvfb.sh"
xvfb_start "$work"
say "Xvfb on $DISPLAY"
# Xvfb puts the pointer back in the middle of the screen (where the windows open) when
# its last client goes: a client stays connected, and the pointer far from the windows,
# so that no event reaches a program but those sent below.
xdotool mousemove 1599 1199 sleep 100000 &
holder_pid=$!
trap 'kill "$holder_pid" 2>/dev/null; xvfb_cleanup' EXIT

button() {
  case ${1:-left} in
    left) echo 1 ;; middle) echo 2 ;; right) echo 3 ;; *) fail "unknown button $1" ;;
  esac
}
# The xdotool name of a script key word.
keysym() {
  case $1 in
    esc) echo Escape ;; *) echo "$1" ;;
  esac
}
# Sends the event lines of $1 to the window, positions scaled by $2, a short real
# pause after each.
send() {
  local scale=$2
  while read -r verb a b c; do
    case $verb in
      move) xdotool mousemove --window "$wid" $((a * scale)) $((b * scale)) ;;
      press) xdotool mousemove --window "$wid" $((a * scale)) $((b * scale)) mousedown "$(button "$c")" ;;
      release) xdotool mousemove --window "$wid" $((a * scale)) $((b * scale)) mouseup "$(button "$c")" ;;
      key) xdotool key --clearmodifiers "$(keysym "$a")" ;;
      *) fail "cannot send '$verb'" ;;
    esac
    sleep 0.05
  done <"$1"
}

event_lines() { grep -vE '^(#|wait )' "$1" || true; }
recorded_all() { event_lines "$rec" >"$dir/recorded" && cmp -s "$dir/recorded" "$events"; }
capture() {
  xwd -id "$wid" -nobdrs -silent >"$dir/window.xwd" 2>/dev/null || return 1
  "$convert" "xwd:$dir/window.xwd" -crop "$size+0+0" +repage "$dir/window.png" &&
    to_rgb "$dir/window.png" "$dir/window.rgb" && cmp -s "$dir/window.rgb" "$dir/replayed.rgb"
}
# replay SCRIPT SHOT: the memory driver's run of a recording; its status in $replayed.
replay() {
  replayed=0
  (cd "$data" && BEVEL_DRIVER="memory $mode" BEVEL_INPUT=$1 BEVEL_SHOT=$2 "$program") 2>"$dir/replay.err" ||
    replayed=$?
}

# The recording so far, replayed (it runs out: status 2), scaled as the window shows
# each frame pixel (a scale x scale square), and compared with a capture of the window.
replayed_is_shown() {
  cp "$rec" "$dir/so-far.script"
  replay "$dir/so-far.script" "$dir/replayed.png"
  [ "$replayed" -eq 2 ] || fail "$name: the replay so far ended with status $replayed: $(cat "$dir/replay.err")"
  "$convert" "$dir/replayed.png" -scale "$((scale * 100))%" "$dir/replayed-shown.png"
  to_rgb "$dir/replayed-shown.png" "$dir/replayed.rgb"
  size=$(identify -format '%wx%h' "$dir/replayed-shown.png")
  capture
}

# case NAME PROGRAM SCALE EVENTS
case_run() {
  name=$1 scale=$3 program=$2 events=$4 dir=$work/$1 mode=640x480x256
  mkdir -p "$dir"
  rec=$dir/recording.script
  xvfb_launch "$data" "$dir/run.log" env BEVEL_DRIVER="sdl $mode scale=$scale" BEVEL_RECORD="$rec" "$program"
  local pid=$launched_pid
  xvfb_window
  # Keys go to the focused window; the pointer stays outside, off the picture.
  xdotool windowfocus --sync "$wid" 2>/dev/null || true
  send "$events" "$scale"
  if ! poll 20 recorded_all; then
    diff -u "$events" "$dir/recorded" || true
    fail "$name: the recording's event lines are not what xdotool sent (- sent, + recorded)"
  fi
  head -n 1 "$rec" | grep -qxF "# $(basename "$program") recorded by bevel: BEVEL_DRIVER=\"sdl $mode scale=$scale\", mode $mode" ||
    fail "$name: the recording's first line is $(head -n 1 "$rec")"
  say "$name: the recording holds the $(wc -l <"$events") events xdotool sent, in frame pixels"

  # The pointer leaves the window so that the capture shows the frame alone (what that
  # movement brings is recorded too). The replay of the recording so far must then show
  # what the window shows.
  xdotool mousemove 1599 1199
  if ! poll 20 replayed_is_shown; then
    fail "$name: the window differs from the replay's picture (see $dir)"
  fi
  cp "$dir/window.rgb" "$dir/captured.rgb"

  # Closed from outside: the recording ends with the close, and its replay with status 0
  # and the captured picture.
  "$wmclose" "$wid" || fail "$name: could not send the close request"
  ended "$pid" status
  [ "$status" -eq 0 ] || fail "$name: the run ended with status $status: $(cat "$dir/run.log")"
  tail -n 2 "$rec" | head -n 1 | grep -qx close || fail "$name: the recording does not end with the close: $(tail -n 3 "$rec")"
  replay "$rec" "$dir/final.png"
  [ "$replayed" -eq 0 ] && [ ! -s "$dir/replay.err" ] ||
    fail "$name: the replay ended with status $replayed: $(cat "$dir/replay.err")"
  "$convert" "$dir/final.png" -scale "$((scale * 100))%" "$dir/final-shown.png"
  to_rgb "$dir/final-shown.png" "$dir/final.rgb"
  cmp -s "$dir/final.rgb" "$dir/captured.rgb" || fail "$name: the replay's saved picture differs from the window's"
  say "$name: the replay on the memory driver ends with status 0 and the window's picture, pixel for pixel"
}

# bevel-demo: the first fourteen presses of its script (both buttons, outside them,
# on an edge, every mouse button); the fifteenth would end it.
sed 's/#.*//; /^[[:space:]]*$/d' "$demo_script" >"$work/demo.events"
last=$(grep -n '^press' "$work/demo.events" | tail -n 1 | cut -d: -f1)
head -n $((last - 2)) "$work/demo.events" >"$work/demo14.events"
case_run demo "$demo" 1 "$work/demo14.events"
case_run demo-scale2 "$demo" 2 "$work/demo14.events"

# bevel-colors: the colour keys (a capital that does nothing among them), the move and
# the resize loops, each left with Esc.
printf 'key %s\n' c q q w a Q z x esc m q q a a esc s r esc >"$work/colors.events"
case_run colors "$colors" 1 "$work/colors.events"

# Ended by SIGTERM while it waits in a real window (a kiosk stopped by its service
# manager): the run ends by the signal, the film is whole under its name, the picture
# saved, and the recording's last line says the run was cut.
dir=$work/sigterm
mkdir -p "$dir"
xvfb_launch "$data" "$dir/run.log" env BEVEL_DRIVER="sdl 640x480x256" BEVEL_RECORD="$dir/run.script" \
  BEVEL_FILM="$dir/run.gif" BEVEL_SHOT="$dir/run.png" "$demo"
pid=$launched_pid
xvfb_window
kill -TERM "$pid"
ended "$pid" status
[ "$status" -eq 143 ] || fail "sigterm: the run ended with status $status, not by the signal: $(cat "$dir/run.log")"
[ "$(tail -c 1 "$dir/run.gif")" = ";" ] || fail "sigterm: the film has no trailer"
identify "$dir/run.gif" >/dev/null 2>&1 || fail "sigterm: the film cannot be decoded"
identify "$dir/run.png" >/dev/null 2>&1 || fail "sigterm: the picture was not saved"
tail -n 1 "$dir/run.script" | grep -qx '# the run was cut by SIGTERM' ||
  fail "sigterm: the recording ends with $(tail -n 1 "$dir/run.script")"
[ -z "$(find "$dir" -name '.*' -type f)" ] || fail "sigterm: a temporary file was left: $(find "$dir" -name '.*')"
say "sigterm: status 143, the film whole, the picture saved, the recording marked cut"
