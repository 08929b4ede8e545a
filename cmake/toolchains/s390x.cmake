# IBM Z (s390x), the big-endian target that the tests use to keep every file format's
# byte order explicit: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/s390x.cmake
set(BEVEL_CROSS_TRIPLET s390x-linux-gnu)
set(BEVEL_CROSS_PROCESSOR s390x)
set(BEVEL_CROSS_QEMU qemu-s390x)
set(BEVEL_CROSS_DEB_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
