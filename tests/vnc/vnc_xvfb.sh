#!/usr/bin/env bash
# The vnc driver and mirror=vnc beside a real X server:
#  - bevel-demo on the sdl driver with mirror=vnc, clicked through the mirror's
#    viewer (libvncclient): after fourteen presses the window and the viewer both show
#    the memory driver's picture; the fifteenth ends the demo with status 0.
#  - bevel-demo on the vnc driver seen in TigerVNC's vncviewer and clicked there with
#    xdotool: the viewer's window, captured, is the memory driver's picture.
#   vnc_xvfb.sh DEMO CLIENT DATA_DIR SCRIPT WORK_DIR
set -euo pipefail
demo=$1 client=$2 data=$3 script=$4 work=$5
test_name="vnc xvfb test"
. "$(dirname "$0")/vnc.sh"
. "$(dirname "$0")/../e2e/xvfb.sh"
# The program first, then the viewer and the server; only then wait for them all.
trap 'if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi; xvfb_cleanup' EXIT
command -v vncviewer >/dev/null || fail "vncviewer is needed (tigervnc-viewer; scripts/bootstrap installs it)"

split_script "$script"
references "$demo" 640x480x256 "$work/events" memory
references "$demo" 640x480x256 "$work/first" memory14
size=640x480
xvfb_start "$work"
say "Xvfb on $DISPLAY"

# Captures window $1 into $work/$2.rgb and compares it with memory14.
same_as_memory14() {
  xwd -id "$1" -nobdrs -silent >"$work/$2.xwd" 2>/dev/null || return 1
  "$convert" "xwd:$work/$2.xwd" -crop "$size+0+0" +repage "$work/$2.png" &&
    to_rgb "$work/$2.png" "$work/$2.rgb" && cmp -s "$work/$2.rgb" "$work/memory14.rgb"
}

# --- mirror=vnc on the sdl driver -----------------------------------------------------
port=$(free_port)
start "$demo" "$work/sdl.log" BEVEL_DRIVER="sdl mirror=vnc:port=$port" BEVEL_SHOT="$work/sdl.png"
launched_pid=$program_pid launched_log=$work/sdl.log window_title=$(basename "$demo")
xvfb_window
"$client" --script "$work/first" --until "$work/memory14.rgb" 127.0.0.1 "$port" >"$work/client.log" ||
  fail "mirror=vnc on sdl: the viewer's picture is not the memory driver's ($(cat "$work/client.log"); see $work)"
poll 20 same_as_memory14 "$wid" window || fail "mirror=vnc on sdl: the window differs from the viewer's picture (see $work)"
say "mirror=vnc on sdl: after fourteen presses through the mirror the window and the viewer show the same picture"
"$client" --script "$work/rest" 127.0.0.1 "$port" >>"$work/client.log" || fail "mirror=vnc on sdl: the last press"
finish status
launched_pid=""
[ "$status" -eq 0 ] || fail "mirror=vnc on sdl: the demo ended with status $status: $(cat "$work/sdl.log")"
to_rgb "$work/sdl.png" "$work/sdl.rgb"
cmp -s "$work/sdl.rgb" "$work/memory.rgb" || fail "mirror=vnc on sdl: the last picture differs (see $work)"

# --- TigerVNC's viewer ----------------------------------------------------------------
port=$(free_port)
start "$demo" "$work/vnc.log" BEVEL_DRIVER="vnc port=$port" BEVEL_SHOT="$work/vnc.png"
"$client" --timeout 20 127.0.0.1 "$port" >"$work/probe.log" || fail "the vnc driver did not serve: $(cat "$work/probe.log")"
mkdir -p "$work/home"
xvfb_launch "$work" "$work/viewer.log" env HOME="$work/home" vncviewer -SecurityTypes=None -RemoteResize=0 \
  -Shared=1 "127.0.0.1::$port"
find_viewer() { wid=$(xdotool search --onlyvisible --name '^bevel - TigerVNC$' 2>/dev/null | head -n 1) && [ -n "$wid" ]; }
poll 30 find_viewer || fail "no vncviewer window appeared: $(cat "$work/viewer.log")"
button() { case ${1:-left} in left) echo 1 ;; middle) echo 2 ;; right) echo 3 ;; esac; }
replay() {
  while read -r verb a b c; do
    case $verb in
      move) xdotool mousemove --window "$wid" "$a" "$b" ;;
      press) xdotool mousemove --window "$wid" "$a" "$b" mousedown "$(button "$c")" ;;
      release) xdotool mousemove --window "$wid" "$a" "$b" mouseup "$(button "$c")" 2>/dev/null || true ;;
      *) fail "cannot replay '$verb'" ;;
    esac
  done <"$1"
}
# The first picture must be in before the clicks: the viewer's window opens first.
: >"$work/none"
references "$demo" 640x480x256 "$work/none" start
start_seen() { same_as_memory14 "$wid" viewer-start >/dev/null; cmp -s "$work/viewer-start.rgb" "$work/start.rgb"; }
poll 20 start_seen || fail "vncviewer never showed the demo's first picture (see $work)"
replay "$work/first"
xdotool mousemove 1599 1199
poll 20 same_as_memory14 "$wid" viewer || fail "after fourteen clicks in vncviewer its window is not the memory driver's picture (see $work)"
say "vncviewer, clicked with xdotool, shows the memory driver's picture after fourteen presses"
replay "$work/rest"
finish status
[ "$status" -eq 0 ] || fail "the demo clicked in vncviewer ended with status $status: $(cat "$work/vnc.log")"
to_rgb "$work/vnc.png" "$work/vnc.rgb"
cmp -s "$work/vnc.rgb" "$work/memory.rgb" || fail "the demo clicked in vncviewer: the last picture differs (see $work)"
say "the fifteenth click in vncviewer ends the demo with status 0 and the memory driver's last picture"
