#!/usr/bin/env bash
# One run of tests/e2e/golden/runs on the memory driver, from the data folder:
#   golden.sh NAME BIN_DIR DATA_DIR PICTURE           leaves its last picture in PICTURE
#   golden.sh NAME BIN_DIR DATA_DIR PICTURE COMPARE   and holds it against golden/NAME.png
#                                                     with the compare tool COMPARE
# The large Times sizes are rendered from outlines by the system's FreeType, whose
# releases differ in a few pixels. Where a supported system's fonts give another
# picture, it is kept as golden/SYSTEM/NAME.png (e.g. golden/debian-13/): the run
# passes when it equals one of the golden pictures of its name.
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
for other in "$here"/golden/*/"$name.png"; do
  [ -f "$other" ] || continue
  if "$compare" "$picture" "$other" "$work" "$name" >/dev/null 2>&1; then
    echo "golden $name: equals $other"
    rm -f "$work/${name}_err.png" "$work/${name}_diff.png"
    exit 0
  fi
done
"$compare" "$picture" "$here/golden/$name.png" "$work" "$name"
