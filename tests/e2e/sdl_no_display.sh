#!/usr/bin/env bash
# No display to reach: DISPLAY naming no server, or no display setting at all. The
# default choice falls back to the memory driver (bevel-demo then has no mouse, says
# so in one line and ends with status 1); BEVEL_DRIVER=sdl ends with status 1 and one line. Neither
# may wait: SDL's offscreen stand-in, which would open a window nobody sees, is
# taken only when SDL_VIDEODRIVER names it. A module that cannot be found is one line
# too, and the default choice goes on without it.
#   sdl_no_display.sh DEMO DATA_DIR WORK_DIR
set -uo pipefail
demo=$1 data=$2 work=$3

say() { echo "no display test: $*"; }
failed=0
rm -rf "$work"
mkdir -p "$work"

# name | environment | status | what stderr must match (empty: nothing at all)
cases=(
  "default, DISPLAY names no server|DISPLAY=:987 BEVEL_DRIVER=|1|^bevel-demo: no mouse: "
  "default, no display setting|-u DISPLAY BEVEL_DRIVER=|1|^bevel-demo: no mouse: "
  "sdl, DISPLAY names no server|DISPLAY=:987 BEVEL_DRIVER=sdl|1|^bevel: BEVEL_DRIVER names the sdl driver, but it cannot reach a display \\(x11: "
  "sdl, no display setting|-u DISPLAY BEVEL_DRIVER=sdl|1|^bevel: BEVEL_DRIVER names the sdl driver, but it cannot reach a display"
  "sdl, SDL_VIDEODRIVER=dummy not named by the program's choice|-u DISPLAY SDL_VIDEODRIVER=dummy BEVEL_DRIVER=|1|^bevel-demo: no mouse: "
  "sdl module missing, named|BEVEL_DRIVER_DIR=$work/none BEVEL_DRIVER=sdl|1|^bevel: BEVEL_DRIVER names the sdl driver, but its module bevel-driver-sdl.so is in none of $work/none "
  "sdl module missing, default|BEVEL_DRIVER_DIR=$work/none DISPLAY=:987 BEVEL_DRIVER=|1|^bevel-demo: no mouse: "
  "sdl module not a module, named|BEVEL_DRIVER_DIR=$work/bad BEVEL_DRIVER=sdl|1|^bevel: BEVEL_DRIVER names the sdl driver, but its module cannot be loaded: $work/bad/bevel-driver-sdl.so: "
)
mkdir -p "$work/bad"
echo "not a shared object" >"$work/bad/bevel-driver-sdl.so"

for c in "${cases[@]}"; do
  IFS='|' read -r name environment want pattern <<<"$c"
  code=0
  # shellcheck disable=SC2086 # the environment words are split on purpose
  (cd "$data" && exec timeout 10 env -u WAYLAND_DISPLAY -u BEVEL_INPUT -u BEVEL_DATA $environment "$demo") \
    >"$work/out" 2>"$work/err" </dev/null || code=$?
  if [ "$code" -eq 124 ]; then
    say "FAILED: $name: still waiting after 10 s"
    failed=1
    continue
  fi
  lines=$(wc -l <"$work/err")
  if [ "$code" -ne "$want" ]; then
    say "FAILED: $name: status $code, not $want: $(cat "$work/err")"
    failed=1
  elif [ -z "$pattern" ] && [ "$lines" -ne 0 ]; then
    say "FAILED: $name: said $(cat "$work/err")"
    failed=1
  elif [ -n "$pattern" ] && { [ "$lines" -ne 1 ] || ! grep -Eq "$pattern" "$work/err"; }; then
    say "FAILED: $name: not the one line wanted: $(cat "$work/err")"
    failed=1
  else
    say "$name: status $code as it should"
  fi
done
exit "$failed"
