// A driver module built from a driver interface this kit does not have (its
// kit/driver/driver.h has a member more, as a module of another kit would): the kit
// must refuse to load it, so nothing here is ever called.
#include <cstdlib>

#include "kit/driver/driver.h"

namespace bevel::kit {
namespace {

bool stale_available() { std::abort(); }

std::unique_ptr<Driver> make_stale_driver(const DriverOptions& options, std::string*) {
  (void)options.rotation;  // the member this kit's interface lacks
  std::abort();
}

}  // namespace

extern const DriverEntry module_driver_entry = {"sdl", stale_available, make_stale_driver};

}  // namespace bevel::kit
