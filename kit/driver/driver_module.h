// Drivers built as modules of their own: a shared object `bevel-driver-NAME.so`
// opened only when its driver is asked for, so that a run on another driver never
// maps its libraries (SDL2 and the dozens it brings, say).
//
// The kit keeps a small stub entry in its table for such a driver; the stub's
// `available` and `create` load the module and pass on to the module's own entry:
//
//   bool NAME_available() { return module_driver_available("NAME"); }
//   std::unique_ptr<Driver> make_NAME_driver(const DriverOptions& o, std::string* e) {
//     return make_module_driver("NAME", o, e);
//   }
//
// A module needs nothing from the program that loads it: the kit hands it a table of
// its services (DriverServices) when it is loaded, and kit/driver/module_services.cpp,
// built into every module, turns the module's calls of kit_post_* and the rest into
// calls through that table. Modules are never unloaded: their drivers' code must stay
// until the process ends.
//
// Where modules are looked for, in order (the first folder holding the file wins):
//   1. BEVEL_DRIVER_DIR, when set (and then nowhere else): tests, or a moved install;
//   2. the installed layout next to the program: <program's folder>/../lib/bevel
//      (the relative path from the install's bin to its lib folder, as configured);
//   3. the module folders the program recorded in its run path when it was linked
//      (recorded_module_folders(): the install that bevel's CMake package or bevel.pc
//      came from, or the build tree for the programs and tests it builds);
//   4. the install folder compiled in: ${CMAKE_INSTALL_FULL_LIBDIR}/bevel.
#pragma once

#include <memory>
#include <string>

#include "kit/driver/driver.h"

namespace bevel::kit {

// What a module may call in the kit. Built once by the kit; a module keeps the pointer.
struct DriverServices {
  void (*post_motion)(int x, int y, int32_t time);
  void (*post_button)(int x, int y, int button, bool down, int32_t time);
  void (*post_key)(int key, int kbstat, int32_t time);
  const GrFrame* (*frame)();
  const Rgb* (*palette)();
  const PointerShape& (*pointer_shape)();
  void (*end_program)(int status, const std::string& message);  // never returns
  MouseCursorState (*cursor_state)();
  int (*num_colors)();
  bool (*stop_requested)();
};

// The two symbols every module exports (C names, so that dlsym finds them):
//   const char bevel_driver_module_abi[]: the driver interface and C++ ABI the module
//     was built for (kit/driver/module_abi.h); a module of another one is refused,
//     since the Driver class crosses over.
//   const DriverEntry* bevel_driver_module(const DriverServices*): the module's entry.
inline constexpr const char* kDriverModuleAbiSymbol = "bevel_driver_module_abi";
inline constexpr const char* kDriverModuleEntrySymbol = "bevel_driver_module";
using DriverModuleEntryFunction = const DriverEntry* (*)(const DriverServices*);

// The entry of module NAME, loading it the first time; null with *error (one line
// naming the file and the cause) when it cannot be loaded. Later calls give the same
// answer without trying again.
const DriverEntry* load_driver_module(const char* name, std::string* error);

// The stub entries' halves: whether the module loads and its driver is available
// here, and the module's driver made (null with *error when the module does not load
// or the driver cannot be made).
bool module_driver_available(const char* name);
std::unique_ptr<Driver> make_module_driver(const char* name, const DriverOptions& options, std::string* error);

}  // namespace bevel::kit
