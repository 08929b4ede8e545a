#!/usr/bin/env bash
# A driver module built from another driver interface is refused: status 1 and one
# line naming the module, its interface value and the program's, which differ.
#   stale_module.sh PROGRAM MODULE_DIR MODULE_VALUE PROGRAM_VALUE
set -uo pipefail
program=$1 dir=$2 module_value=$3 program_value=$4
say() { echo "stale module test: $*"; }
[ "$module_value" != "$program_value" ] || { say "FAILED: both interfaces hash to $module_value"; exit 1; }
err=$(mktemp)
trap 'rm -f "$err"' EXIT
code=0
timeout 10 env -u BEVEL_INPUT BEVEL_DRIVER_DIR="$dir" BEVEL_DRIVER=sdl "$program" </dev/null >/dev/null 2>"$err" || code=$?
said=$(cat "$err")
lines=$(wc -l <"$err")
want="^bevel: BEVEL_DRIVER names the sdl driver, but its module $dir/bevel-driver-sdl.so was built for another driver interface \\(module: interface $module_value, [^;]+; this program: interface $program_value, [^)]+\\): build it again with this kit\$"
if [ "$code" -ne 1 ]; then
  say "FAILED: status $code, not 1: $said"
  exit 1
elif [ "$lines" -ne 1 ] || ! grep -Eq "$want" "$err"; then
  say "FAILED: not the one line wanted: $said"
  exit 1
fi
say "refused: $said"
