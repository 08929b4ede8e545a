#!/usr/bin/env bash
# Bad settings for the files a run writes (BEVEL_RECORD, BEVEL_FILM, BEVEL_SHOT) and
# reads (BEVEL_INPUT), and settings with bytes a terminal would act on: bevel-demo on
# the memory driver, one row of the table each. A path that cannot be written ends
# the run at its start with one line; a write that fails mid-run is reported once and
# the run goes on; a screen picture that is not saved gives status 3 and leaves no
# file; nothing ever blocks on a FIFO.
#   run_outputs_memory.sh DEMO DATA_DIR DEMO_SCRIPT WORK_DIR
set -euo pipefail
demo=$1 data=$2 script=$3 work=$4

say() { echo "run outputs test: $*"; }
fail() { say "FAILED: $*"; exit 1; }

rm -rf "$work"
mkdir -p "$work/dir" "$work/ro"
chmod 755 "$work"
mkfifo "$work/fifo"
chmod 555 "$work/ro"

# A folder that is read-only to this user: as root, the run is made as "nobody".
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || fail "setpriv is needed to run as another user than root"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

# run NAME STATUS PATTERN [LIMIT_KB] -- VAR=VALUE...: runs the demo with the settings
# and the committed script, checks its status and that stderr is the one line PATTERN
# (an extended regular expression) matches; 20 s at most, so a blocked open fails.
run() {
  local name=$1 want=$2 pattern=$3 limit=unlimited
  shift 3
  if [ "$1" != "--" ]; then limit=$1; shift; fi
  shift
  local status=0 user=()
  case $name in *read-only*) user=("${as_user[@]}") ;; esac
  (cd "$data" && trap '' XFSZ && ulimit -f "$limit" &&
    exec timeout 20 "${user[@]}" env BEVEL_DRIVER=memory BEVEL_INPUT="$script" "$@" "$demo") \
    >"$work/$name.out" 2>"$work/$name.err" || status=$?
  [ "$status" -ne 124 ] || fail "$name: the run did not end within 20 s"
  [ "$status" -eq "$want" ] || fail "$name: status $status, not $want: $(cat "$work/$name.err")"
  [ "$(wc -l <"$work/$name.err")" -eq 1 ] || fail "$name: stderr is not one line: $(cat "$work/$name.err")"
  grep -qE "$pattern" "$work/$name.err" || fail "$name: stderr does not match $pattern: $(cat "$work/$name.err")"
  say "$name: status $status, $(cat "$work/$name.err")"
}
only() {  # the folder holds only the names given: nothing half-written, no temporary file
  local dir=$1
  shift
  local left want=""
  left=$(cd "$dir" && find . -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | tr '\n' ' ')
  [ $# -eq 0 ] || want=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
  [ "$left" = "$want" ] || fail "$dir holds $left"
}

# --- a path that cannot be written ends the run at its start --------------------------
for setting in BEVEL_RECORD BEVEL_FILM; do
  cause="cannot (record|film) the run"
  run "$setting-missing-folder" 1 "^bevel: $setting=\"$work/none/out\": $cause: No such file or directory$" \
    -- "$setting=$work/none/out"
  run "$setting-directory" 1 "^bevel: $setting=\"$work/dir\": $cause: is a directory$" -- "$setting=$work/dir"
  run "$setting-fifo" 1 "^bevel: $setting=\"$work/fifo\": $cause: is a FIFO, not a regular file$" \
    -- "$setting=$work/fifo"
  run "$setting-read-only-folder" 1 "^bevel: $setting=\"$work/ro/out\": $cause: Permission denied$" \
    -- "$setting=$work/ro/out"
done
only "$work/dir"
only "$work/ro"
run film-32768-colours 1 \
  '^bevel: BEVEL_FILM="[^"]*": cannot film the run: cannot film the 32768-colour mode: a GIF frame holds at most 256 colours' \
  -- BEVEL_DRIVER="memory 640x480x32768" BEVEL_FILM="$work/rgb555.gif"
[ ! -e "$work/rgb555.gif" ] || fail "the refused film left a file"

# --- a write that fails mid-run: one line, the run goes on, no false ending ----------
run BEVEL_RECORD-dev-full 0 '^bevel: BEVEL_RECORD="/dev/full": cannot write: No space left on device' \
  -- BEVEL_RECORD=/dev/full
run BEVEL_FILM-dev-full 0 '^bevel: BEVEL_FILM="/dev/full": cannot write: No space left on device' \
  -- BEVEL_FILM=/dev/full

# The whole film, then the same run with the file size limited to 16 KiB: the cut film
# is the whole one's beginning, without the trailer that would call it complete.
(cd "$data" && BEVEL_DRIVER=memory BEVEL_INPUT="$script" BEVEL_FILM="$work/whole.gif" "$demo")
run film-cut-short 0 "^bevel: BEVEL_FILM=\"$work/cut.gif\": cannot write: File too large" 16 \
  -- BEVEL_FILM="$work/cut.gif"
whole=$(stat -c %s "$work/whole.gif") cut=$(stat -c %s "$work/cut.gif")
[ "$cut" -eq 16384 ] && [ "$whole" -gt "$cut" ] || fail "the cut film has $cut bytes, the whole one $whole"
cmp -s -n "$cut" "$work/cut.gif" "$work/whole.gif" || fail "the cut film is not the whole film's beginning"
say "the film cut at $cut of $whole bytes is the whole film's beginning, without its trailer"

# A recording cut at 1 KiB: every line before the cut, no closing line.
for _ in $(seq 60); do echo "move 1 1"; done >"$work/long.script"
cat "$script" >>"$work/long.script"
script=$work/long.script run record-cut-short 0 "^bevel: BEVEL_RECORD=\"$work/cut.script\": cannot write: File too large" 1 \
  -- BEVEL_RECORD="$work/cut.script"
[ "$(stat -c %s "$work/cut.script")" -eq 1024 ] || fail "the cut recording has $(stat -c %s "$work/cut.script") bytes"
! grep -q '^# end of the run' "$work/cut.script" || fail "the cut recording says the run ended"
head -n 1 "$work/cut.script" | grep -q '^# bevel-demo recorded by bevel' || fail "the cut recording lost its first line"

# --- a screen picture that is not saved: status 3, no file left ---------------------
shot="cannot save the screen to"
run shot-directory 3 "^bevel: $shot $work/dir: is a directory$" -- BEVEL_SHOT="$work/dir"
run shot-missing-folder 3 "^bevel: $shot $work/none/shot.png: No such file or directory$" -- BEVEL_SHOT="$work/none/shot.png"
run shot-fifo 3 "^bevel: $shot $work/fifo: is a FIFO, not a regular file$" -- BEVEL_SHOT="$work/fifo"
run shot-read-only-folder 3 "^bevel: $shot $work/ro/shot.png: Permission denied$" -- BEVEL_SHOT="$work/ro/shot.png"
mkdir -p "$work/full"
run shot-file-system-full 3 "^bevel: $shot $work/full/shot.png: File too large$" 1 -- BEVEL_SHOT="$work/full/shot.png"
only "$work/dir"
only "$work/ro"
only "$work/full"

# --- what is read: a FIFO as the input script; bytes a terminal would act on --------
script=$work/fifo run input-fifo 1 "^bevel: input script $work/fifo: not a regular file \(BEVEL_INPUT names a FIFO\)$" --
run driver-escape 1 '^bevel: BEVEL_DRIVER="memory \\x1b\[2J": unknown word "\\x1b\[2J"' -- BEVEL_DRIVER=$'memory \e[2J'
printf 'move 1 1\nkey \e]0;owned\a\n' >"$work/escape.script"
script=$work/escape.script run script-escape 1 '^bevel: input script [^ ]*, line 2: unknown key "\\x1b]0;owned\\x07"$' --
for name in driver-escape script-escape; do
  ! grep -q $'\e' "$work/$name.err" || fail "$name: an escape byte reached stderr"
done
say "every bad setting gave its status and its one line"
