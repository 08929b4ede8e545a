# Sourced first by the shell tests (through xvfb.sh and vnc.sh): the test's lines,
# each starting with $test_name, and its work folder ($work), emptied.
#   say TEXT     one line of the test
#   fail TEXT    says TEXT as the reason the test failed and ends it with status 1
say() { echo "$test_name: $*"; }
fail() { say "FAILED: $*"; exit 1; }
rm -rf "$work" && mkdir -p "$work"
test_begun=1
