// The sdl driver's entry in the kit's table: a stub that loads the driver's module
// (bevel-driver-sdl.so, see kit/driver/driver_module.h) only when the sdl driver is tried,
// so that no other driver's run maps SDL2 and its libraries.
#include "kit/driver/driver_module.h"

namespace bevel::kit {
namespace {

// With no desktop display named, SDL could only reach the bare console, which the
// console driver serves: the module is not even loaded then.
bool sdl_available() { return desktop_display_named() && module_driver_available("sdl"); }

std::unique_ptr<Driver> make_sdl_driver(const DriverOptions& options, std::string* error) {
  return make_module_driver("sdl", options, error);
}

}  // namespace

extern const DriverEntry sdl_driver_entry = {"sdl", sdl_available, make_sdl_driver};

}  // namespace bevel::kit
