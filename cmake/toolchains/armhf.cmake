# 32-bit arm boards with a hardware FPU (ARMv7, the Debian armhf port):
# cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/armhf.cmake
set(BEVEL_CROSS_TRIPLET arm-linux-gnueabihf)
set(BEVEL_CROSS_PROCESSOR armv7l)
set(BEVEL_CROSS_QEMU qemu-arm)
set(BEVEL_CROSS_DEB_ARCH armhf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
