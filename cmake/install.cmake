# Installs bevel like a library: the public headers as <bevel/NAME.h>, the layer
# libraries with an exported CMake package (find_package(bevel)), bevel.pc, the
# programs and their run-time files. Layers are picked up as they exist. Three
# install components, which are also the three Debian packages (cmake/package.cmake):
# "dev" (headers, libraries, CMake package, bevel.pc), "runtime" (the driver modules
# and the run-time data every bevel program reads: colour files, fonts) and
# "programs" (the programs and the font tools).
include(CMakePackageConfigHelpers)

set(BEVEL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/bevel)

# --- headers ---------------------------------------------------------------------
# The public headers include each other as "bevel/NAME.h", in the tree and installed.
# bevel/detail/ holds the layers' internals for one another, which no program
# includes: it stays in the tree.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/bevel DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT dev FILES_MATCHING PATTERN "*.h" PATTERN "detail" EXCLUDE)

# --- libraries and the CMake package ----------------------------------------------
set(bevel_libraries bevel_kit bevel_text bevel_toolkit bevel_all)
install(TARGETS ${bevel_libraries} EXPORT bevelTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT bevelTargets NAMESPACE bevel:: DESTINATION ${BEVEL_INSTALL_CMAKEDIR} COMPONENT dev)

# The libraries are static, so a consumer links what they link. Each imported target
# they use is found again by the package (CMake), required by bevel.pc, and its
# Debian -dev package is a dependency of bevel-dev: "target|CMake|pkg-config|Debian".
set(BEVEL_CONFIG_DEPENDENCIES "")
set(BEVEL_PC_REQUIRES "")
set(BEVEL_DEB_DEV_DEPENDS "")
set(bevel_known_dependencies
  "PNG::PNG|find_dependency(PNG)|libpng|libpng-dev"
  "ZLIB::ZLIB|find_dependency(ZLIB)|zlib|zlib1g-dev"
  "GIF::GIF|find_dependency(GIF)|libgif|libgif-dev"
  "PkgConfig::SDL2|find_dependency(PkgConfig)\npkg_check_modules(SDL2 REQUIRED QUIET IMPORTED_TARGET sdl2)|sdl2|libsdl2-dev, pkg-config"
  "Freetype::Freetype|find_dependency(Freetype)|freetype2|libfreetype-dev")
set(bevel_linked)
foreach(target ${bevel_libraries})
  get_target_property(links ${target} LINK_LIBRARIES)
  get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
  foreach(link IN LISTS links interface_links)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
    if(link MATCHES "::" AND NOT link MATCHES "^bevel::")
      list(APPEND bevel_linked ${link})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES bevel_linked)
foreach(link ${bevel_linked})
  set(known FALSE)
  foreach(entry ${bevel_known_dependencies})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    if(link STREQUAL name)
      list(GET parts 1 find)
      list(GET parts 2 module)
      list(GET parts 3 debian)
      string(APPEND BEVEL_CONFIG_DEPENDENCIES "${find}\n")
      string(APPEND BEVEL_PC_REQUIRES " ${module}")
      string(APPEND BEVEL_DEB_DEV_DEPENDS ", ${debian}")
      set(known TRUE)
    endif()
  endforeach()
  if(NOT known)
    message(WARNING "install: ${link} is linked by a bevel library but the installed package does not "
                    "know how to find it; add it to bevel_known_dependencies in cmake/install.cmake")
  endif()
endforeach()
string(STRIP "${BEVEL_PC_REQUIRES}" BEVEL_PC_REQUIRES)
string(REGEX REPLACE "^, " "" BEVEL_DEB_DEV_DEPENDS "${BEVEL_DEB_DEV_DEPENDS}")

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/bevelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/bevelConfig.cmake
  INSTALL_DESTINATION ${BEVEL_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/bevelConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/bevelConfig.cmake ${PROJECT_BINARY_DIR}/bevelConfigVersion.cmake
  DESTINATION ${BEVEL_INSTALL_CMAKEDIR} COMPONENT dev)

# --- pkg-config --------------------------------------------------------------------
# The prefix is found from the file's own place, so the package works wherever
# `cmake --install --prefix` puts it.
file(RELATIVE_PATH BEVEL_PC_PREFIX_FROM_PCDIR /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
string(REGEX REPLACE "/$" "" BEVEL_PC_PREFIX_FROM_PCDIR "${BEVEL_PC_PREFIX_FROM_PCDIR}")
# A program records the installed module folder in its run path, where the kit
# looks for its driver modules (see kit/driver/driver_module.h).
set(BEVEL_PC_LIBS " -Wl,-rpath,\${libdir}/bevel")
foreach(target bevel_toolkit bevel_text bevel_kit)  # users before what they use
  string(APPEND BEVEL_PC_LIBS " -l${target}")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/bevel.pc.in ${PROJECT_BINARY_DIR}/bevel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/bevel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# --- programs and their run-time files ----------------------------------------------
foreach(dir app tools)
  get_property(targets DIRECTORY ${PROJECT_SOURCE_DIR}/${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" AND target MATCHES "^bevel-")
      install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
    endif()
  endforeach()
endforeach()
install(DIRECTORY ${BEVEL_DATA_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/bevel COMPONENT runtime)
