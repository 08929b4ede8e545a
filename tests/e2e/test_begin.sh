# Sourced first by the shell tests (some through xvfb.sh and vnc.sh): the test's lines,
# each starting with $test_name, and its work folder ($work), emptied.
#   say TEXT     one line of the test
#   fail TEXT    says TEXT as the reason the test failed and ends it with status 1
#   to_rgb IMAGE RAW   writes IMAGE as raw 8-bit RGB (ImageMagick, $convert)
say() { echo "$test_name: $*"; }
fail() { say "FAILED: $*"; exit 1; }
convert=$(command -v convert-im6.q16 || command -v convert)
to_rgb() { "$convert" "$1" -alpha off -depth 8 "rgb:$2"; }
rm -rf "$work" && mkdir -p "$work"
test_begun=1
