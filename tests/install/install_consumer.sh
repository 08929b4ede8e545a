#!/usr/bin/env bash
# Installs the build, moves the install to another prefix (so nothing compiled in
# names it), then builds a small program against the moved copy twice, with the
# README's CMake lines and with pkg-config, and runs both from an empty folder: they
# must find the installed data and the installed driver modules, not the build tree's.
#   install_consumer.sh BUILD_DIR CONSUMER_SOURCE README WORK_DIR CXX sdl|no-sdl
# (no-sdl: the build has no sdl driver, whose module is then not looked for).
set -euo pipefail
build=$1 source=$2 readme=$3 work=$4 cxx=$5 sdl=${6:-sdl}

rm -rf "$work"
mkdir -p "$work"
# The font path holds no capitals and at most 79 characters: a short folder of its own.
moved=/tmp/bevel-install-$$
rm -rf "$moved"
trap 'rm -rf "$moved"' EXIT
prefix=$moved/prefix

step() { echo "install test: $*"; }
fail() { echo "install test: $*"; exit 1; }

step "installing $build, then moving the install to $prefix"
cmake --install "$build" --prefix "$work/staged" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
mkdir -p "$moved"
mv "$work/staged" "$prefix"

headers=$prefix/include/bevel
[ -f "$headers/kit.h" ] || fail "$headers/kit.h was not installed"
if grep -n '#include "\(kit\|text\|toolkit\|bevel/detail\)/' "$headers"/*.h; then
  fail "installed headers still include by layer path or the internals (above)"
fi
[ ! -e "$headers/detail" ] || fail "the internals of bevel/detail/ were installed"
# No reserved or internal name reaches a program through the public headers.
if grep -nE '(^|[^A-Za-z0-9_])(_Gr[A-Za-z]+|load_fontDB|match_aux)\(' "$headers"/*.h; then
  fail "the public headers declare internals (above)"
fi
[ -x "$prefix/bin/bevel-kitdemo" ] || fail "bin/bevel-kitdemo was not installed"
if readelf -d "$prefix/bin/bevel-kitdemo" | grep -q "$build"; then
  fail "the installed bevel-kitdemo still records the build tree: $(readelf -d "$prefix/bin/bevel-kitdemo" | grep -i path)"
fi

# Runs PROGRAM on the sdl driver without a display: the module must load (it then
# says it cannot reach a display, not that it is missing) from the moved install.
loads_installed_sdl_module() {
  local program=$1 said
  [ "$sdl" = sdl ] || return 0
  rm -f "$work"/ld.*
  said=$(cd "$moved" && env -u DISPLAY -u WAYLAND_DISPLAY -u BEVEL_DRIVER_DIR -u BEVEL_DATA LD_DEBUG=files \
    LD_DEBUG_OUTPUT="$work/ld" BEVEL_DRIVER=sdl "$program" 2>&1 </dev/null) &&
    fail "$program on the sdl driver without a display ended with status 0"
  case $said in
    *"cannot reach a display"*) ;;
    *) fail "$program did not load its sdl module: $said" ;;
  esac
  grep -q "file=$prefix/[^ ]*bevel-driver-sdl.so " "$work"/ld.* ||
    fail "$program loaded another sdl module than the one in $prefix: $(grep -ho 'file=[^ ]*bevel-driver[^ ]*' "$work"/ld.* | head -1)"
}

if [ "$sdl" = sdl ]; then
  module=$(find "$prefix" -path '*/bevel/bevel-driver-sdl.so' -print -quit)
  [ -n "$module" ] || fail "bevel-driver-sdl.so was not installed in lib/bevel/"
  step "the installed bevel-kitdemo loads $module"
  loads_installed_sdl_module "$prefix/bin/bevel-kitdemo"
fi

# Runs a consumer from an empty folder on the memory driver: it must start with the
# moved install's data and record the moved install's module folder, never the build's.
check_consumer() {
  local program=$1 out
  mkdir -p "$moved/empty"
  out=$(cd "$moved/empty" && env -u BEVEL_DATA -u BEVELFONT -u BEVEL_INPUT BEVEL_DRIVER=memory "$program" 2>&1) ||
    fail "$program: $out"
  case $out in
    *"consumer: data in $prefix/share/bevel"*"consumer: ok"*) ;;
    *) fail "$program did not start with the installed data in $prefix/share/bevel: $out" ;;
  esac
  if grep -q "$build/lib/bevel" "$program"; then fail "$program names the build tree's module folder"; fi
  loads_installed_sdl_module "$program"
}

# The README's CMake lines, as they stand, are the consumer's CMakeLists.txt.
step "building the consumer with the README's CMake lines"
mkdir -p "$work/src"
cp "$source/main.cpp" "$work/src/"
awk '/^### Using bevel in your own program/ { section = 1 }
     section && /^```cmake$/ { block = 1; next }
     block && /^```$/ { exit }
     block { print }' "$readme" >"$work/src/CMakeLists.txt"
grep -q "find_package(bevel" "$work/src/CMakeLists.txt" || fail "no CMake block in the README's \"Using bevel in your own program\""
target=$(sed -n 's/^add_executable(\([^ ]*\) .*/\1/p' "$work/src/CMakeLists.txt")
cmake -S "$work/src" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
  >"$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; exit 1; }
cmake --build "$work/cmake-build" >"$work/cmake-build.log" 2>&1 || { cat "$work/cmake-build.log"; exit 1; }
check_consumer "$work/cmake-build/$target"

# No -std option of its own: bevel.pc brings it.
step "building the consumer with pkg-config"
pcdir=$(dirname "$(find "$prefix" -name bevel.pc -print -quit)")
flags=$(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs bevel)
"$cxx" "$source/main.cpp" -o "$work/consumer-pc" $flags
check_consumer "$work/consumer-pc"

step "both consumers built and ran with the moved install's data and modules"
