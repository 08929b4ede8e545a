#!/usr/bin/env bash
# Builds and runs the code of the documentation against an installed bevel, so that
# what a reader copies works:
#   docs_snippets.sh BUILD_DIR SOURCE_DIR WORK_DIR CXX COMPARE
# The build is installed into a fresh prefix. In each page (docs/tutorial.md, then
# README.md) the fenced blocks tagged cmake, cpp and bevel-script are taken in order:
# a cmake block is the CMakeLists.txt of the programs after it, a cpp block is one
# program's main.cpp, built with it, and the bevel-script block after a cpp block is
# that program's input on the memory driver. A cmake block that no cpp block follows
# builds the page's last program again. Each program runs from an empty folder with
# no setting of where the data is (it must find the prefix's share/bevel as a
# reader's program would), and must end with status 0 and a picture; the tutorial's
# first picture must equal the golden picture it shows. Blocks of other languages are
# not run. Then examples/ is built on its own against the same install, which holds
# the examples to the public headers.
set -euo pipefail
build=$1 source=$2 work=$3 cxx=$4 compare=$5

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
fail() { echo "docs snippets: FAILED: $*" >&2; exit 1; }
step() { echo "docs snippets: $*"; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "install"; }

# Splits PAGE into WORK/NAME/NN.TAG files, one a block, numbered in page order.
extract() {
  local page=$1 out=$2
  mkdir -p "$out"
  awk -v out="$out" '
    /^```/ {
      if (inside) { inside = 0; close(file); next }
      tag = substr($0, 4); sub(/[ \t].*/, "", tag)
      inside = 1; keep = (tag == "cmake" || tag == "cpp" || tag == "bevel-script")
      if (keep) { n++; file = sprintf("%s/%02d.%s", out, n, tag); printf "" > file }
      next
    }
    inside && keep { print > file }
    END { if (inside) { print "a fenced block is not closed" > "/dev/stderr"; exit 1 } }
  ' "$page"
}

# Builds CMAKELISTS with MAIN_CPP against the prefix and runs the program from an
# empty folder with SCRIPT; adds its picture to the page's list.
build_and_run() {
  local page=$1 n=$2 cmakelists=$3 main=$4 script=$5
  local program=$work/$page_name/program-$n
  mkdir -p "$program/src" "$program/run"
  cp "$cmakelists" "$program/src/CMakeLists.txt"
  cp "$main" "$program/src/main.cpp"
  step "$page, program $n ($(basename "$cmakelists"), $(basename "$main")): building against $prefix"
  cmake -S "$program/src" -B "$program/build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
    >"$program/cmake.log" 2>&1 || { cat "$program/cmake.log"; fail "$page, program $n: configure"; }
  cmake --build "$program/build" >"$program/build.log" 2>&1 ||
    { cat "$program/build.log"; fail "$page, program $n: build"; }
  local exe
  exe=$(find "$program/build" -maxdepth 1 -type f -executable -print -quit)
  [ -n "$exe" ] || fail "$page, program $n: the build made no program"
  local status=0
  (cd "$program/run" && env -u BEVEL_DATA -u BEVELFONT -u BEVEL_DRIVER_DIR BEVEL_DRIVER="memory 640x480x256" \
    BEVEL_INPUT="$script" BEVEL_SHOT="$program/picture.png" "$exe") >"$program/run.log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || { cat "$program/run.log"; fail "$page, program $n ended with status $status"; }
  [ -s "$program/picture.png" ] || fail "$page, program $n saved no picture"
  echo "$program/picture.png" >>"$work/$page_name/pictures"
}

# Builds and runs the programs of one page.
run_page() {
  local page=$1
  page_name=$2
  local blocks=$work/$page_name/blocks
  extract "$source/$page" "$blocks" || fail "$page: cannot read its blocks"
  : >"$work/$page_name/pictures"
  local cmakelists="" used=1 main="" script="" n=0 block tag next
  local files=("$blocks"/*)
  [ -e "${files[0]}" ] || fail "$page has no cmake or cpp block"
  for ((i = 0; i <= ${#files[@]}; i++)); do
    block=${files[$i]:-}
    tag=${block##*.}
    # A cmake block that no program followed builds the last program again.
    if [ "$used" = 0 ] && { [ -z "$block" ] || [ "$tag" = cmake ]; }; then
      [ -n "$main" ] || fail "$page: $(basename "$cmakelists"): a cmake block with no program to build"
      n=$((n + 1))
      build_and_run "$page" "$n" "$cmakelists" "$main" "$script"
    fi
    case $tag in
      cmake) cmakelists=$block used=0 ;;
      bevel-script) fail "$page: $(basename "$block"): an input script with no program before it" ;;
      cpp)
        [ -n "$cmakelists" ] || fail "$page: $(basename "$block"): a cpp block before any cmake block"
        next=${files[$((i + 1))]:-}
        [ -n "$next" ] && [ "${next##*.}" = bevel-script ] ||
          fail "$page: $(basename "$block"): no bevel-script block follows the program to run it"
        main=$block script=$next used=1
        i=$((i + 1))
        n=$((n + 1))
        build_and_run "$page" "$n" "$cmakelists" "$main" "$script"
        ;;
    esac
  done
  [ "$n" -gt 0 ] || fail "$page has no cpp block"
}

run_page docs/tutorial.md tutorial
run_page README.md readme

# The tutorial shows its program's picture: the first image it names.
shown=$(grep -o '!\[[^]]*\]([^)]*\.png)' "$source/docs/tutorial.md" | head -n 1 | sed 's/.*(\(.*\))/\1/')
[ -n "$shown" ] || fail "docs/tutorial.md shows no picture"
shown=$(cd "$source/docs" && realpath "$shown")
first=$(head -n 1 "$work/tutorial/pictures")
# A golden picture may have a variant for a system whose fonts differ (golden/SYSTEM/).
for picture in "$(dirname "$shown")"/*/"$(basename "$shown")" "$shown"; do
  [ -f "$picture" ] || continue
  if "$compare" "$first" "$picture" "$work" tutorial >/dev/null 2>&1; then
    step "the tutorial's picture equals $picture"
    matched=1
    break
  fi
done
[ -n "${matched:-}" ] ||
  fail "the tutorial's program drew another picture than the one it shows ($shown): $work/tutorial_diff.png"

step "building examples/ against $prefix"
cmake -S "$source/examples" -B "$work/examples" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
  >"$work/examples-cmake.log" 2>&1 || { cat "$work/examples-cmake.log"; fail "examples: configure"; }
cmake --build "$work/examples" -j2 >"$work/examples-build.log" 2>&1 ||
  { cat "$work/examples-build.log"; fail "examples: build against the installed headers"; }
step "every block built and ran; the examples build as installed"
