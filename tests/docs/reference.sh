#!/usr/bin/env bash
# Runs Doxygen on the public headers into a folder of its own, warnings as errors.
#   reference.sh DOXYFILE WORK_DIR DOXYGEN
set -uo pipefail
doxyfile=$1 work=$2 doxygen=${3:-}
[ -n "$doxygen" ] && [ -x "$doxygen" ] || { echo "reference: doxygen is missing (scripts/bootstrap docs)"; exit 1; }
rm -rf "$work"
mkdir -p "$work"
# The configured file, with this test's output folder.
{ cat "$doxyfile"; echo "OUTPUT_DIRECTORY = $work"; } >"$work/Doxyfile"
"$doxygen" "$work/Doxyfile" >"$work/doxygen.log" 2>&1
status=$?
if [ "$status" -ne 0 ] || [ -s "$work/doxygen.log" ]; then
  cat "$work/doxygen.log"
  echo "reference: doxygen said the above (status $status): document each name where it is declared"
  exit 1
fi
[ -s "$work/html/index.html" ] && [ -s "$work/html/kit_8h.html" ] || { echo "reference: no HTML pages made"; exit 1; }
echo "reference: built without a warning, $(ls "$work/html" | wc -l) files"
