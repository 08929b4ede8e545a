# Each layer sees its own private headers and common/, nobody else's. Headers are
# included by their path from the project root ("kit/core/screen.h"), so a layer's
# include root is a folder of the build tree holding symbolic links to just the
# folders and files of the source tree it may reach, under the same paths; the
# project root itself is on no include path. The public headers (include/) are on
# every root's path.
#
#   bevel_include_root(TARGET NAME PATH...)
#
# gives TARGET the root NAME (build/include-roots/NAME) made of PATHs, each a folder
# or a file by its path from the project root. Targets that share a NAME share the
# root, and each call may add to it; a configure makes every root anew, so a path
# dropped from a list is gone from its root.
set(BEVEL_INCLUDE_ROOTS ${PROJECT_BINARY_DIR}/include-roots)

function(bevel_include_root target name)
  set(root ${BEVEL_INCLUDE_ROOTS}/${name})
  get_property(made GLOBAL PROPERTY BEVEL_INCLUDE_ROOTS_MADE)
  if(NOT name IN_LIST made)
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root})
    set_property(GLOBAL APPEND PROPERTY BEVEL_INCLUDE_ROOTS_MADE ${name})
  endif()
  foreach(path ${ARGN})
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
      message(FATAL_ERROR "bevel_include_root(${target} ${name}): ${path} is not in the source tree")
    endif()
    if(NOT IS_SYMLINK ${root}/${path})
      get_filename_component(parent ${root}/${path} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE ${root} ${PROJECT_SOURCE_DIR}/include)
endfunction()

# What a test or benchmark of a layer above the kit reaches of the kit: its test
# interface, and the driver interface that it is.
set(BEVEL_KIT_TEST_INTERFACE kit/test_support.h kit/driver/driver.h)

# bevel_layer_library(TARGET NAME SOURCES file... ROOT path...): the static library of
# one layer, bevel::NAME: the public headers on its users' include path (installed:
# <bevel/NAME.h>), its own include root NAME made of the ROOT paths.
function(bevel_layer_library target name)
  cmake_parse_arguments(L "" "" "SOURCES;ROOT" ${ARGN})
  add_library(${target} STATIC ${L_SOURCES})
  add_library(bevel::${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  bevel_include_root(${target} ${name} ${L_ROOT})
endfunction()
