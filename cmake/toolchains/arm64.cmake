# 64-bit arm (aarch64) boards: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm64.cmake
set(BEVEL_CROSS_TRIPLET aarch64-linux-gnu)
set(BEVEL_CROSS_PROCESSOR aarch64)
set(BEVEL_CROSS_QEMU qemu-aarch64)
set(BEVEL_CROSS_DEB_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
