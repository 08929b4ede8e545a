#!/usr/bin/env bash
# The console driver on an arm64 kernel (ctest vm.console.arm64): builds an arm64 tree
# with the console driver (scripts/cross, CONSOLE=ON, its generators from the native
# tree), then runs vm_test.py with the arm64 guest on it, the memory driver's pictures
# drawn by the native tree.
#
#   arm64.sh SOURCE_DIR NATIVE_BUILD_DIR WORK_DIR PYTHON
#
# Status 0: passed; 1: a check failed or the arm64 tree could not be built; 77:
# qemu-system-aarch64 is not installed (skipped). Settings: JOBS (default 2).
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: arm64.sh SOURCE_DIR NATIVE_BUILD_DIR WORK_DIR PYTHON" >&2; exit 2; }
source=$1 native=$2 work=$3 python=$4
fail() { echo "vm test (arm64): FAILED: $*"; exit 1; }

command -v qemu-system-aarch64 >/dev/null || {
  echo "vm test (arm64): skipped: qemu-system-aarch64 is not installed (scripts/bootstrap vm-arm64 installs it)"
  exit 77
}
command -v aarch64-linux-gnu-g++ >/dev/null ||
  fail "aarch64-linux-gnu-g++ not found: scripts/bootstrap cross-arm64 installs the cross compiler"
PKG_CONFIG_LIBDIR=/usr/lib/aarch64-linux-gnu/pkgconfig pkg-config --exists libdrm libinput libudev libevdev xkbcommon ||
  fail "the arm64 console libraries are missing: scripts/bootstrap vm-arm64 installs them (multiarch)"

tree=$work/cross-arm64-console
mkdir -p "$work"
started=$SECONDS
CONSOLE=ON CROSS_BUILD=$tree HOST_BUILD=$native JOBS=${JOBS:-2} CMAKE_FLAGS=-DBEVEL_BUILD_TESTS=OFF \
  "$source/scripts/cross" build arm64 || fail "the arm64 tree did not build (logs in $tree/logs/)"
echo "vm test (arm64): the arm64 tree built in $((SECONDS - started)) s"
exec "$python" "$source/tests/vm/vm_test.py" --arch arm64 --build "$tree" --reference-build "$native" \
  --source "$source" --work "$work/run"
