# Debian packages of the install components (cmake/install.cmake), made by
# `make package` (cpack -G DEB in a tree installed under /usr):
#   bevel-dev      the headers, static libraries, CMake package and bevel.pc; depends
#                  on bevel-runtime and the -dev packages of what the libraries link
#   bevel-runtime  the display driver modules (/usr/lib/.../bevel) and the run-time
#                  data of every bevel program (colour files, fonts) in
#                  /usr/share/bevel; depends on the shared libraries the modules use
#   bevel          the programs and the font tools; depends on bevel-runtime
set(CPACK_PACKAGE_NAME bevel)
set(CPACK_PACKAGE_VENDOR bevel)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "bevel developers <bevel@localhost>")
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL dev runtime programs)
# A program built with bevel-dev needs a display driver and the data, as the
# programs do: both depend on bevel-runtime of the same version.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_COMPONENT_PROGRAMS_DEPENDS runtime)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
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

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME bevel-runtime)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "The display driver modules of bevel, a small windowing toolkit for palettized
frame buffers (a desktop window through SDL2, a bare Linux console through KMS and
libinput), and the colour files and fonts every bevel program reads, in
/usr/share/bevel.")

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME bevel)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "The test program and the demos of bevel, a small windowing toolkit for palettized
frame buffers, and its font tools (bevel-fontconv, bevel-fontdir, bevel-fontsheet).")

include(CPack)
