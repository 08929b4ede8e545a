// The value a driver module and the kit that loads it must agree on, as one string
// literal: BEVEL_DRIVER_MODULE_ABI. Its first half is the hash of the interface that
// crosses between them (BEVEL_DRIVER_INTERFACE_HASH, made by the build from the text
// of kit/driver/driver_module.h and the headers it includes: see
// cmake/driver_interface.cmake); its second half is the C++ ABI the translation unit
// is compiled for: the Itanium ABI version and the standard library with the layout
// of its std::string. A module of another interface or another ABI is refused.
#pragma once

#include <string>  // the standard library's configuration macros

#ifndef BEVEL_DRIVER_INTERFACE_HASH
#error "BEVEL_DRIVER_INTERFACE_HASH is set by the build (cmake/driver_interface.cmake)"
#endif

#define BEVEL_ABI_TEXT_(x) #x
#define BEVEL_ABI_TEXT(x) BEVEL_ABI_TEXT_(x)

#if defined(__GXX_ABI_VERSION)
#define BEVEL_CXX_ABI_VERSION "itanium " BEVEL_ABI_TEXT(__GXX_ABI_VERSION)
#else
#define BEVEL_CXX_ABI_VERSION "unknown abi"
#endif

#if defined(_LIBCPP_VERSION)
#define BEVEL_CXX_LIBRARY "libc++ " BEVEL_ABI_TEXT(_LIBCPP_ABI_VERSION)
#elif defined(__GLIBCXX__) && _GLIBCXX_USE_CXX11_ABI
#define BEVEL_CXX_LIBRARY "libstdc++ cxx11"
#elif defined(__GLIBCXX__)
#define BEVEL_CXX_LIBRARY "libstdc++ pre-cxx11"
#else
#define BEVEL_CXX_LIBRARY "unknown library"
#endif

#define BEVEL_DRIVER_MODULE_ABI \
  "interface " BEVEL_DRIVER_INTERFACE_HASH ", " BEVEL_CXX_ABI_VERSION " " BEVEL_CXX_LIBRARY
