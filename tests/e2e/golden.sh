#!/usr/bin/env bash
# One run of tests/e2e/golden/runs on the memory driver, from the data folder:
#   golden.sh NAME BIN_DIR DATA_DIR PICTURE           leaves its last picture in PICTURE
#   golden.sh NAME BIN_DIR DATA_DIR PICTURE COMPARE   and holds it against golden/NAME.png
#                                                     with the compare tool COMPARE
set -euo pipefail
name=$1 bin=$2 data=$3 picture=$4 compare=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
fail() { echo "golden $name: FAILED: $*" >&2; exit 1; }

line=$(grep -v '^#' "$here/golden/runs" | grep "^$name|" || true)
[ -n "$line" ] || fail "no run of that name in $here/golden/runs"
IFS='|' read -r _ program driver input <<<"$line"

work=$(dirname "$picture")
mkdir -p "$work"
script=$work/$name.script
case $input in
  keys:*) printf 'key %s\n' ${input#keys:} >"$script" ;;
  *) cp "$root/$input" "$script" ;;
esac

rm -f "$picture"
status=0
(cd "$data" && BEVEL_DRIVER=$driver BEVEL_INPUT=$script BEVEL_SHOT=$picture "$bin/$program") \
  2>"$work/$name.err" || status=$?
[ "$status" -eq 0 ] || fail "$program ended with status $status: $(cat "$work/$name.err")"
[ -s "$picture" ] || fail "$program saved no picture"
[ -n "$compare" ] || exit 0
"$compare" "$picture" "$here/golden/$name.png" "$work" "$name"
