#!/usr/bin/env bash
# Bad settings for the files a run writes (BEVEL_RECORD, BEVEL_FILM, BEVEL_SHOT) and
# reads (BEVEL_INPUT), and settings with bytes a terminal would act on: bevel-demo on
# the memory driver, one row of the table each. A path that cannot be written, or
# outputs that name one file, end the run at its start with one line and every file
# as it was; a write that fails mid-run (a full disk, a file-size limit) is reported
# once, the run goes on and ends with status 3, a film or a picture keeps the old file
# and leaves no temporary file; nothing ever blocks on a FIFO.
#   run_outputs_memory.sh DEMO DATA_DIR DEMO_SCRIPT WORK_DIR
set -euo pipefail
demo=$1 data=$2 script=$3 work=$4

test_name="run outputs test"

. "$(dirname "$0")/test_begin.sh"
mkdir -p "$work/dir"
chmod 755 "$work"
mkfifo "$work/fifo"

# A folder that is read-only to this user: as root, the run is made as "nobody", who
# must reach the program, its data and the folder. The tree may sit in a home closed
# to others (/root), so nobody runs copies in a folder of their own, open to all.
as_user=()
ro=$work/ro ro_demo=$demo ro_data=$data ro_script=$script
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || fail "setpriv is needed to run as another user than root"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  open=$(mktemp -d "${TMPDIR:-/tmp}/bevel-run-outputs.XXXXXX")
  trap 'rm -rf "$open"' EXIT
  chmod 755 "$open"
  cp "$demo" "$open/" && cp -r "$data" "$open/data" && cp "$script" "$open/input.script"
  chmod -R a+rX "$open"
  ro=$open/ro ro_demo=$open/$(basename "$demo") ro_data=$open/data ro_script=$open/input.script
fi
mkdir -p "$ro"
chmod 555 "$ro"

# run NAME STATUS PATTERN [LIMIT_KB] -- VAR=VALUE...: runs the demo with the settings
# and the committed script, checks its status and that stderr is the one line PATTERN
# (an extended regular expression) matches; 20 s at most, so a blocked open fails.
run() {
  local name=$1 want=$2 pattern=$3 limit=unlimited
  shift 3
  if [ "$1" != "--" ]; then limit=$1; shift; fi
  shift
  local status=0 user=() run_demo=$demo run_data=$data run_script=$script
  case $name in *read-only*) user=("${as_user[@]}") run_demo=$ro_demo run_data=$ro_data run_script=$ro_script ;; esac
  # No trap for SIGXFSZ: the kit itself makes a file-size limit a write error.
  (cd "$run_data" && ulimit -f "$limit" &&
    exec timeout 20 "${user[@]}" env BEVEL_DRIVER=memory BEVEL_INPUT="$run_script" "$@" "$run_demo") \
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
  run "$setting-read-only-folder" 1 "^bevel: $setting=\"$ro/out\": $cause: Permission denied$" \
    -- "$setting=$ro/out"
done
only "$work/dir"
only "$ro"
run film-32768-colours 1 \
  '^bevel: BEVEL_FILM="[^"]*": cannot film the run: cannot film the 32768-colour mode: a GIF frame holds at most 256 colours' \
  -- BEVEL_DRIVER="memory 640x480x32768" BEVEL_FILM="$work/rgb555.gif"
[ ! -e "$work/rgb555.gif" ] || fail "the refused film left a file"

# --- a write that fails mid-run: one line, the run goes on, status 3 -----------------
run BEVEL_RECORD-dev-full 3 '^bevel: BEVEL_RECORD="/dev/full": cannot write: No space left on device' \
  -- BEVEL_RECORD=/dev/full
run BEVEL_FILM-dev-full 3 '^bevel: BEVEL_FILM="/dev/full": cannot write: No space left on device; the film is not saved$' \
  -- BEVEL_FILM=/dev/full

# A film cut by a file-size limit of 16 KiB: the old film stays whole under its name,
# and no temporary file is left.
mkdir -p "$work/films"
(cd "$data" && BEVEL_DRIVER=memory BEVEL_INPUT="$script" BEVEL_FILM="$work/films/whole.gif" "$demo")
cp "$work/films/whole.gif" "$work/films/old.gif"
run film-cut-short 3 "^bevel: BEVEL_FILM=\"$work/films/old.gif\": cannot write: File too large; the film is not saved$" 16 \
  -- BEVEL_FILM="$work/films/old.gif"
cmp -s "$work/films/old.gif" "$work/films/whole.gif" || fail "the cut film replaced the old one"
only "$work/films" old.gif whole.gif
say "the film cut at 16 KiB left the old film whole and no temporary file"

# A recording cut at 1 KiB: every whole line before the cut (a part of a line is taken
# back, so the replay reads it), no closing line, status 3.
for _ in $(seq 60); do echo "move 1 1"; done >"$work/long.script"
cat "$script" >>"$work/long.script"
script=$work/long.script run record-cut-short 3 "^bevel: BEVEL_RECORD=\"$work/cut.script\": cannot write: File too large" 1 \
  -- BEVEL_RECORD="$work/cut.script"
cut=$(stat -c %s "$work/cut.script")
[ "$cut" -le 1024 ] && [ "$cut" -gt 900 ] || fail "the cut recording has $cut bytes"
[ "$(tail -c 1 "$work/cut.script")" = "" ] || fail "the cut recording ends inside a line"
script=$work/cut.script run replay-of-cut-recording 2 "^bevel: input script [^ ]* ran out while the program waits for input$" --
! grep -q '^# end of the run' "$work/cut.script" || fail "the cut recording says the run ended"
head -n 1 "$work/cut.script" | grep -q '^# bevel-demo recorded by bevel' || fail "the cut recording lost its first line"

# --- a refused run changes nothing: every setting is checked before any output opens --
printf '# the recording before\n' >"$work/kept.rec"
run refused-film-keeps-recording 1 "^bevel: BEVEL_FILM=\"$work/none/film.gif\": cannot film the run: No such file or directory$" \
  -- BEVEL_RECORD="$work/kept.rec" BEVEL_FILM="$work/none/film.gif"
run refused-32768-film-keeps-recording 1 '^bevel: BEVEL_FILM="[^"]*": cannot film the run: cannot film the 32768-colour mode' \
  -- BEVEL_DRIVER="memory 640x480x32768" BEVEL_RECORD="$work/kept.rec" BEVEL_FILM="$work/rgb555.gif"
[ "$(cat "$work/kept.rec")" = "# the recording before" ] || fail "a refused run emptied the recording"

# --- outputs that name an input or each other: refused up front, nothing changed ------
mkdir -p "$work/same"
cp "$script" "$work/same/input.script"
ln -s input.script "$work/same/link.script"
same="names the same file as"
script=$work/same/input.script run record-over-input 1 \
  "^bevel: BEVEL_RECORD=\"$work/same/input.script\" $same BEVEL_INPUT=\"$work/same/input.script\"; nothing is written" \
  -- BEVEL_RECORD="$work/same/input.script"
script=$work/same/input.script run record-over-input-by-link 1 "^bevel: BEVEL_RECORD=\"$work/same/link.script\" $same BEVEL_INPUT=" \
  -- BEVEL_RECORD="$work/same/link.script"
run film-and-shot-one-file 1 "^bevel: BEVEL_SHOT=\"$work/same/out\" $same BEVEL_FILM=\"$work/same/out\"" \
  -- BEVEL_FILM="$work/same/out" BEVEL_SHOT="$work/same/out"
run record-and-film-one-file 1 "^bevel: BEVEL_FILM=\"$work/same/./out\" $same BEVEL_RECORD=\"$work/same/out\"" \
  -- BEVEL_RECORD="$work/same/out" BEVEL_FILM="$work/same/./out"
# A character device may take any number of outputs.
(cd "$data" && BEVEL_DRIVER=memory BEVEL_INPUT="$script" BEVEL_FILM=/dev/null BEVEL_RECORD=/dev/null "$demo") \
  2>"$work/devnull.err" || fail "film and recording to /dev/null: status $?: $(cat "$work/devnull.err")"
[ ! -s "$work/devnull.err" ] || fail "film and recording to /dev/null: $(cat "$work/devnull.err")"
cmp -s "$script" "$work/same/input.script" || fail "the input script was changed"
only "$work/same" input.script link.script

# --- two runs, one output: a recording is one run's, the second run refused ----------
: >"$work/locked.rec"
flock "$work/locked.rec" bash -c "
  cd '$data' && BEVEL_DRIVER=memory BEVEL_INPUT='$script' BEVEL_RECORD='$work/locked.rec' timeout 20 '$demo'
" >"$work/locked.out" 2>"$work/locked.err" && fail "a second run recorded to a file another run writes"
grep -qx "bevel: BEVEL_RECORD=\"$work/locked.rec\": cannot record the run: another run is writing to it" "$work/locked.err" ||
  fail "the second recording run said: $(cat "$work/locked.err")"
say "a recording another run writes is refused: $(cat "$work/locked.err")"
# Two films to one path at once: the file is one whole film, of one of the runs.
head -n "$(($(wc -l <"$script") / 2))" "$script" >"$work/shorter.script"
(cd "$data" && BEVEL_DRIVER=memory BEVEL_INPUT="$script" BEVEL_FILM="$work/films/a.gif" "$demo")
(cd "$data" && BEVEL_DRIVER=memory BEVEL_INPUT="$work/shorter.script" BEVEL_FILM="$work/films/b.gif" "$demo") || true
cmp -s "$work/films/a.gif" "$work/films/b.gif" && fail "the two runs' films do not differ"
for _ in 1 2 3; do
  (cd "$data" && BEVEL_DRIVER=memory BEVEL_INPUT="$script" BEVEL_FILM="$work/films/both.gif" "$demo") &
  (cd "$data" && BEVEL_DRIVER=memory BEVEL_INPUT="$work/shorter.script" BEVEL_FILM="$work/films/both.gif" "$demo") || true
  wait
  cmp -s "$work/films/both.gif" "$work/films/a.gif" || cmp -s "$work/films/both.gif" "$work/films/b.gif" ||
    fail "two runs filming to one path made a film of neither"
done
rm "$work/films/a.gif" "$work/films/b.gif" "$work/films/both.gif"
only "$work/films" old.gif whole.gif
say "two runs filming at once leave one run's whole film"

# --- symbolic links: followed, the link kept, the file it names replaced -------------
mkdir -p "$work/links"
for setting in BEVEL_SHOT BEVEL_FILM BEVEL_RECORD; do
  echo old >"$work/links/$setting.real"
  ln -s "$setting.real" "$work/links/$setting.link"
done
(cd "$data" && BEVEL_DRIVER=memory BEVEL_INPUT="$script" BEVEL_SHOT="$work/links/BEVEL_SHOT.link" \
  BEVEL_FILM="$work/links/BEVEL_FILM.link" BEVEL_RECORD="$work/links/BEVEL_RECORD.link" "$demo")
for setting in BEVEL_SHOT BEVEL_FILM BEVEL_RECORD; do
  [ -L "$work/links/$setting.link" ] || fail "$setting replaced the link"
  [ "$(cat "$work/links/$setting.real")" != old ] || fail "$setting did not write the file the link names"
done
only "$work/links" BEVEL_SHOT.link BEVEL_SHOT.real BEVEL_FILM.link BEVEL_FILM.real BEVEL_RECORD.link BEVEL_RECORD.real
ln -s nothing "$work/links/dangling"
for setting in BEVEL_RECORD BEVEL_FILM; do
  run "$setting-dangling-link" 1 "^bevel: $setting=\"$work/links/dangling\": [^:]*: is a symbolic link to a file that does not exist$" \
    -- "$setting=$work/links/dangling"
done
run shot-dangling-link 3 "^bevel: cannot save the screen to $work/links/dangling: is a symbolic link to a file that does not exist$" \
  -- BEVEL_SHOT="$work/links/dangling"
[ ! -e "$work/links/nothing" ] || fail "a link to nothing made the file it names"
# A link in a shared folder (sticky, writable by all) that belongs to another user is
# not followed: the system would not follow it either.
if [ "$(id -u)" -eq 0 ]; then
  mkdir -p "$work/shared" && chmod 1777 "$work/shared"
  echo victim >"$work/victim"
  ln -s "$work/victim" "$work/shared/planted"
  chown -h 65534:65534 "$work/shared/planted"
  for setting in BEVEL_SHOT BEVEL_FILM BEVEL_RECORD; do
    want=1
    [ "$setting" != BEVEL_SHOT ] || want=3
    run "$setting-planted-link" "$want" "is a symbolic link in a shared folder that belongs to another user; not followed$" \
      -- "$setting=$work/shared/planted"
  done
  [ "$(cat "$work/victim")" = victim ] || fail "a planted link in a shared folder was followed"
fi

# --- a screen picture that is not saved: status 3, no file left ---------------------
shot="cannot save the screen to"
run shot-directory 3 "^bevel: $shot $work/dir: is a directory$" -- BEVEL_SHOT="$work/dir"
run shot-missing-folder 3 "^bevel: $shot $work/none/shot.png: No such file or directory$" -- BEVEL_SHOT="$work/none/shot.png"
run shot-fifo 3 "^bevel: $shot $work/fifo: is a FIFO, not a regular file$" -- BEVEL_SHOT="$work/fifo"
run shot-read-only-folder 3 "^bevel: $shot $ro/shot.png: Permission denied$" -- BEVEL_SHOT="$ro/shot.png"
mkdir -p "$work/full"
run shot-file-system-full 3 "^bevel: $shot $work/full/shot.png: File too large$" 1 -- BEVEL_SHOT="$work/full/shot.png"
only "$work/dir"
only "$ro"
only "$work/full"

# --- what is read: a FIFO as the input script; bytes a terminal would act on --------
script=$work/fifo run input-fifo 1 "^bevel: input script $work/fifo: not a regular file \(BEVEL_INPUT names a FIFO\)$" --
run driver-escape 1 '^bevel: BEVEL_DRIVER="memory \\x1b\[2J": unknown word "\\x1b\[2J"' -- BEVEL_DRIVER=$'memory \e[2J'
printf 'move 1 1\nkey \e]0;owned\a\n' >"$work/escape.script"
script=$work/escape.script run script-escape 1 '^bevel: input script [^ ]*, line 2: unknown key "\\x1b]0;owned\\x07"$' --
# A 10 MB word is quoted by its beginning and its length: the message stays a line.
{ echo "move 1 1"; printf 'key '; head -c 10485760 /dev/zero | tr '\0' k; echo; } >"$work/huge-word.script"
script=$work/huge-word.script run script-huge-word 1 \
  '^bevel: input script [^ ]*, line 2: unknown key "k{200}\.\.\." \(10485760 bytes\)$' --
[ "$(stat -c %s "$work/script-huge-word.err")" -lt 1000 ] || fail "the message of a 10 MB word is not short"
for name in driver-escape script-escape; do
  ! grep -q $'\e' "$work/$name.err" || fail "$name: an escape byte reached stderr"
done
say "every bad setting gave its status and its one line"
