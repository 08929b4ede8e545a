#!/usr/bin/env bash
# Installs the build into a fresh prefix, then builds a small program against the
# installed copy twice, through find_package(bevel) and through pkg-config, and runs
# both on the memory driver.
#   install_consumer.sh BUILD_DIR CONSUMER_SOURCE WORK_DIR CXX [SDL [CMAKE_FLAGS [CXX_FLAGS]]]
# SDL: 1 when the build has the sdl driver's module (default); CMAKE_FLAGS and
# CXX_FLAGS, words added to the consumer's configure and compile (a cross build's
# toolchain file, its sysroot).
set -euo pipefail
build=$1 source=$2 work=$3 cxx=$4 sdl=${5:-1}
read -r -a cmake_flags <<<"${6:-}"
read -r -a cxx_flags <<<"${7:-}"

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix

step() { echo "install test: $*"; }

step "installing $build into $prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }

headers=$prefix/include/bevel
[ -f "$headers/kit.h" ] || { echo "install test: $headers/kit.h was not installed"; exit 1; }
if grep -n '#include "\(kit\|text\|toolkit\)/' "$headers"/*.h; then
  echo "install test: installed headers still include by layer path (above)"
  exit 1
fi
[ -x "$prefix/bin/bevel-kitdemo" ] || { echo "install test: bin/bevel-kitdemo was not installed"; exit 1; }

# The sdl driver is a module beside the libraries; an installed program finds it there
# on its own. Without a display the module loads and says so (and not that it is missing).
if [ "$sdl" = 1 ]; then
  module=$(find "$prefix" -path '*/bevel/bevel-driver-sdl.so' -print -quit)
  [ -n "$module" ] || { echo "install test: bevel-driver-sdl.so was not installed in lib/bevel/"; exit 1; }
  step "an installed program loads $module"
  said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u BEVEL_DRIVER_DIR LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" \
    BEVEL_DRIVER=sdl "$prefix/bin/bevel-kitdemo" 2>&1 </dev/null) && {
    echo "install test: bevel-kitdemo on the sdl driver without a display ended with status 0"; exit 1; }
  case $said in
    *"cannot reach a display"*) ;;
    *) echo "install test: the installed bevel-kitdemo did not load its sdl module: $said"; exit 1 ;;
  esac
  grep -q "file=$prefix/[^ ]*bevel-driver-sdl.so " "$work"/ld.* ||
    { echo "install test: the installed bevel-kitdemo loaded another sdl module than $module"; exit 1; }
fi

step "building the consumer with find_package(bevel)"
cmake -S "$source" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" "${cmake_flags[@]}" \
  >"$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; exit 1; }
cmake --build "$work/cmake-build" >"$work/cmake-build.log" 2>&1 || { cat "$work/cmake-build.log"; exit 1; }
BEVEL_DRIVER=memory "$work/cmake-build/consumer"

step "building the consumer with pkg-config"
pcdir=$(dirname "$(find "$prefix" -name bevel.pc -print -quit)")
flags=$(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs bevel)
"$cxx" "${cxx_flags[@]}" -std=c++20 "$source/main.cpp" -o "$work/consumer-pc" $flags
BEVEL_DRIVER=memory "$work/consumer-pc"

step "both consumers built and ran"
