#!/usr/bin/env bash
# Driver modules that are not what they should be: a copy cut short in its code (an
# interrupted upgrade), one cut inside its ELF header, a FIFO or a folder in its place. Naming
# the driver ends the run with status 1 and one line naming the file and what is wrong
# with it, at once (never SIGBUS, never a wait on the FIFO); the default choice goes
# on without it, to the memory driver, where with no input script the test program
# ends on its "no mouse" line.
#   driver_modules.sh DEMO DATA_DIR MODULE WORK_DIR
set -uo pipefail
demo=$1 data=$2 module=$3 work=$4

say() { echo "driver modules test: $*"; }
failed=0
rm -rf "$work"
file=$(basename "$module")
name=${file#bevel-driver-}
name=${name%.so}
for kind in cut header fifo folder; do mkdir -p "$work/$kind"; done
head -c 8192 "$module" >"$work/cut/$file"
head -c 40 "$module" >"$work/header/$file"
mkfifo "$work/fifo/$file"
mkdir "$work/folder/$file"

# kind | BEVEL_DRIVER | status | what stderr must match (empty: nothing at all)
cases=(
  "cut|$name|1|^bevel: BEVEL_DRIVER names the $name driver, but its module $work/cut/$file is cut short: 8192 bytes of the [0-9]+ it needs \\(reinstall it\\)$"
  "header|$name|1|^bevel: BEVEL_DRIVER names the $name driver, but its module $work/header/$file is cut short: 40 bytes of the (52|64) it needs"
  "fifo|$name|1|^bevel: BEVEL_DRIVER names the $name driver, but its module $work/fifo/$file is a FIFO, not a regular file$"
  "folder|$name|1|^bevel: BEVEL_DRIVER names the $name driver, but its module $work/folder/$file is a directory$"
  "cut||1|^bevel-demo: no mouse: "
  "fifo||1|^bevel-demo: no mouse: "
)
for c in "${cases[@]}"; do
  IFS='|' read -r kind driver want pattern <<<"$c"
  code=0
  (cd "$data" && exec timeout 10 env -u BEVEL_INPUT -u WAYLAND_DISPLAY DISPLAY=:987 BEVEL_DRIVER_DIR="$work/$kind" \
    BEVEL_DRIVER="$driver" "$demo") >"$work/out" 2>"$work/err" </dev/null || code=$?
  label="$kind module, BEVEL_DRIVER=${driver:-(default)}"
  if [ "$code" -ne "$want" ]; then
    say "FAILED: $label: status $code, not $want: $(head -c 300 "$work/err")"
    failed=1
  elif [ -z "$pattern" ] && [ -s "$work/err" ]; then
    say "FAILED: $label: stderr is not empty: $(head -c 300 "$work/err")"
    failed=1
  elif [ -n "$pattern" ] && { [ "$(wc -l <"$work/err")" -ne 1 ] || ! grep -qE "$pattern" "$work/err"; }; then
    say "FAILED: $label: stderr is not the one line wanted: $(head -c 300 "$work/err")"
    failed=1
  else
    say "$label: status $code${pattern:+, $(cat "$work/err")}"
  fi
done
exit "$failed"
