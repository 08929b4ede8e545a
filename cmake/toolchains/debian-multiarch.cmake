# Cross-building on Debian with its cross compilers (crossbuild-essential-ARCH) and the
# target's libraries installed through multiarch (libpng-dev:ARCH ...): they sit in
# /usr/lib/TRIPLET and /usr/include/TRIPLET of the build machine itself, so there is
# no separate sysroot to search. The including file sets BEVEL_CROSS_TRIPLET,
# BEVEL_CROSS_PROCESSOR, BEVEL_CROSS_QEMU and BEVEL_CROSS_DEB_ARCH.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${BEVEL_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${BEVEL_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${BEVEL_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${BEVEL_CROSS_TRIPLET})

# Programs the build runs are the build machine's; libraries, headers and packages
# are looked up in the target's multiarch folders (CMAKE_LIBRARY_ARCHITECTURE).
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# Or the target's libraries are in a root of their own (BEVEL_CROSS_ROOT, one that
# mmdebstrap unpacked: scripts/cross makes it for s390x), used as the sysroot.
set(BEVEL_CROSS_ROOT "" CACHE PATH "A root holding the target's -dev packages; empty: multiarch")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BEVEL_CROSS_ROOT)
if(BEVEL_CROSS_ROOT)
  set(CMAKE_SYSROOT ${BEVEL_CROSS_ROOT})
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${BEVEL_CROSS_ROOT})
endif()

# pkg-config reads the target's .pc files only.
set(ENV{PKG_CONFIG_LIBDIR}
    ${BEVEL_CROSS_ROOT}/usr/lib/${BEVEL_CROSS_TRIPLET}/pkgconfig:${BEVEL_CROSS_ROOT}/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Target programs that CMake or CTest start (tests, test discovery) run under the
# user-mode emulator, with the loader and the libraries of the target's multiarch
# packages (libc6:ARCH, libstdc++6:ARCH ...). Not the cross compiler's own copies
# in /usr/TRIPLET (qemu -L): with Debian 12's, a fork()ed child spins for ever.
find_program(BEVEL_CROSS_EMULATOR NAMES ${BEVEL_CROSS_QEMU} ${BEVEL_CROSS_QEMU}-static PATHS /usr/bin
             NO_CMAKE_FIND_ROOT_PATH)
if(BEVEL_CROSS_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BEVEL_CROSS_EMULATOR})
  if(BEVEL_CROSS_ROOT)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${BEVEL_CROSS_EMULATOR} -L ${BEVEL_CROSS_ROOT})
  endif()
endif()

# The target's Debian architecture, for the packages' labels.
set(BEVEL_DEB_ARCHITECTURE ${BEVEL_CROSS_DEB_ARCH} CACHE STRING "Debian architecture of the packages")
