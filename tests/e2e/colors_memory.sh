#!/usr/bin/env bash
# bevel-colors on the memory driver: its keys reach the colour selector and the
# window's keyboard loops, and Esc ends it with status 0.
#   colors_memory.sh PROGRAM DATA_DIR WORK_DIR
set -euo pipefail
program=$1 data=$2 work=$3
test_name=bevel-colors
. "$(dirname "$0")/test_begin.sh"

# Runs with the keys $2... and leaves the picture in $work/$1.png.
run() {
  local name=$1
  shift
  printf 'key %s\n' "$@" >"$work/$name.script"
  local status=0
  (cd "$data" && BEVEL_DRIVER="memory 640x480x256" BEVEL_INPUT=$work/$name.script BEVEL_SHOT=$work/$name.png \
    "$program") 2>"$work/$name.err" || status=$?
  [ "$status" -eq 0 ] || fail "$name: status $status, $(cat "$work/$name.err")"
}
pixel() { "$convert" "$work/$1.png" -format "%[pixel:p{$2,$3}]" info:; }
expect() {
  local got
  got=$(pixel "$1" "$2" "$3")
  [ "$got" = "$4" ] || fail "$1: pixel ($2, $3) is $got, not $4"
}

# The selector starts at 64 128 192; its swatch is at (16, 40)-(116, 100). The
# window's title bar starts at (160, 120) and is navy.
run plain esc
expect plain 60 60 'srgb(64,128,192)'
expect plain 165 125 'srgb(0,0,128)'

# c: red +10 +10 +1, green +10, blue +10 +1, and a capital that does nothing;
# m: right 20, down 20; s: the right edge in by 10; Esc ends each loop and the demo.
run keys c q q w a Q z x esc m q q a a esc s r esc esc
expect keys 60 60 'srgb(85,138,203)'
expect keys 165 125 'srgb(0,128,128)'
expect keys 185 145 'srgb(0,0,128)'
expect keys 490 200 'srgb(128,128,128)'
echo "bevel-colors: the selector and the window follow their keys"
