#!/usr/bin/env bash
# Makes every font of the data folder again with CONVERTER and compares it with the
# one there, byte for byte.
#   fonts_again.sh CONVERTER CONVERSIONS DATA_DIR WORK_DIR
# CONVERSIONS: one line a font, "NAME.fnt ARGUMENTS... SOURCE" (data/CMakeLists.txt).
set -euo pipefail
converter=$1 conversions=$2 data=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
count=0 differ=0
while read -r name args; do
  [ -n "$name" ] || continue
  # shellcheck disable=SC2086
  if ! "$converter" $args "$work/$name" >"$work/$name.log" 2>&1; then
    echo "fonts again: $name: the converter failed:"
    sed 's/^/  /' "$work/$name.log"
    differ=$((differ + 1))
  elif ! cmp -s "$work/$name" "$data/$name"; then
    echo "fonts again: $name differs from $data/$name ($(cmp "$work/$name" "$data/$name" 2>&1 | head -1))"
    differ=$((differ + 1))
  fi
  count=$((count + 1))
done <"$conversions"
[ "$count" -gt 0 ] || { echo "fonts again: no conversion listed in $conversions"; exit 1; }
echo "fonts again: $count fonts, $differ differ"
[ "$differ" -eq 0 ]
