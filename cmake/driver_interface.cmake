# The value a driver module and the kit that loads it must agree on: the interface
# that crosses between them (the Driver class, DriverOptions, DriverServices and the
# std::string in them) is the text of kit/driver/driver_module.h and of every header
# of ours it includes, so the value is a hash of those texts. Any change of them (a
# comment too: the check would rather refuse a sound module than load a stale one)
# gives another value; a configure follows every change, so the value is never
# stale itself. The compiler's C++ ABI is added to it by kit/driver/module_abi.h.
#
#   bevel_driver_interface_hash(VAR ROOTS root... HEADERS header...)
#
# sets VAR to the first 16 hex digits of the SHA-256 of HEADERS and of the headers
# they include by quotes, found under the ROOTS in order (a header found under none,
# such as a system one, is not ours and is left out), and makes each a configure
# dependency.
function(bevel_driver_interface_hash var)
  cmake_parse_arguments(I "" "" "ROOTS;HEADERS" ${ARGN})
  set(pending ${I_HEADERS})
  set(seen)
  set(text)
  while(pending)
    list(POP_FRONT pending header)
    if(header IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${header})
    set(file)
    foreach(root ${I_ROOTS})
      if(EXISTS ${root}/${header})
        set(file ${root}/${header})
        break()
      endif()
    endforeach()
    if(NOT file)
      continue()
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} content)
    string(APPEND text "${header}\n${content}")
    file(STRINGS ${file} includes REGEX "^#include \"[^\"]+\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
      list(APPEND pending ${included})
    endforeach()
  endwhile()
  string(SHA256 hash "${text}")
  string(SUBSTRING ${hash} 0 16 hash)
  set(${var} ${hash} PARENT_SCOPE)
endfunction()
