# Debian packages of the install components (cmake/install.cmake), made by
# `make package` (cpack -G DEB in a tree installed under /usr):
#   bevel-dev   the headers, static libraries, CMake package and bevel.pc; depends on
#               the -dev packages of what the libraries link
#   bevel       the programs, the font tools and their run-time data in
#               /usr/share/bevel; depends on the shared libraries the programs use
set(CPACK_PACKAGE_NAME bevel)
set(CPACK_PACKAGE_VENDOR bevel)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "bevel developers <bevel@localhost>")
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL dev programs)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A cross build's packages are the target's (the toolchain files of cmake/toolchains/
# name its Debian architecture); a native build's are dpkg's own.
if(BEVEL_DEB_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${BEVEL_DEB_ARCHITECTURE})
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)

set(CPACK_DEBIAN_DEV_PACKAGE_NAME bevel-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# bevel.pc is of use only with a pkg-config, which the -dev packages of what the
# libraries link do not all bring.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${BEVEL_DEB_DEV_DEPENDS}, pkgconf | pkg-config")
# Under the summary line (the project's description), the long description.
set(CPACK_DEBIAN_DEV_DESCRIPTION "The graphics kit, the text layer and the toolkit of bevel, a small windowing toolkit
for palettized frame buffers, as static libraries, with their headers as
<bevel/NAME.h>, a CMake package (find_package(bevel)) and bevel.pc.")

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME bevel)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "The test program and the demos of bevel, a small windowing toolkit for palettized
frame buffers, its font tools (bevel-fontconv, bevel-fontdir, bevel-fontsheet), and
the colour files and fonts the programs read, in /usr/share/bevel.")

include(CPack)
