#!/usr/bin/env bash
# The golden-picture comparison passes only the same picture:
#   golden_compare_check.sh COMPARE GOLDEN_DIR WORK_DIR
set -uo pipefail
compare=$1 golden=$2 work=$3
fail() { echo "comparison: FAILED: $*"; exit 1; }
rm -rf "$work"
mkdir -p "$work"

"$compare" "$golden/demo-16.png" "$golden/demo-16.png" "$work" same 2>"$work/same.out" ||
  fail "the same picture: $(cat "$work/same.out")"
[ ! -e "$work/same_err.png" ] || fail "the same picture left same_err.png"

# The 2-colour picture against the 256-colour one.
"$compare" "$golden/demo-2.png" "$golden/demo-256.png" "$work" wrong 2>"$work/wrong.out" &&
  fail "another picture passed"
grep -q "^wrong: [0-9]* pixels differ from .*demo-256.png, the first at ([0-9]*, [0-9]*)" "$work/wrong.out" ||
  fail "another picture: $(cat "$work/wrong.out")"
[ -s "$work/wrong_err.png" ] && [ -s "$work/wrong_diff.png" ] || fail "no wrong_err.png and wrong_diff.png"
cmp -s "$work/wrong_err.png" "$golden/demo-2.png" || fail "wrong_err.png is not the picture compared"

"$compare" "$golden/demo-2.png" "$work/no-such.png" "$work" missing 2>"$work/missing.out" &&
  fail "a missing golden picture passed"
grep -q "^missing: no golden picture .*no-such.png" "$work/missing.out" || fail "missing: $(cat "$work/missing.out")"
[ -s "$work/missing_err.png" ] || fail "no missing_err.png"
echo "comparison: the same picture passes, another and a missing golden one fail"
