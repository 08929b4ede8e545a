// The console driver's entry in the kit's table: a stub that loads the driver's
// module (bevel-driver-console.so, see kit/driver/driver_module.h) only where a display card
// is there to try, so that no other driver's run maps libdrm, libinput (and the GLib
// it brings) and libxkbcommon.
#include <dirent.h>

#include <cstring>

#include "kit/driver/driver_module.h"

namespace bevel::kit {
namespace {

bool display_card_present() {
  DIR* dir = opendir("/dev/dri");
  if (dir == nullptr) return false;
  bool found = false;
  while (dirent* e = readdir(dir)) found = found || std::strncmp(e->d_name, "card", 4) == 0;
  closedir(dir);
  return found;
}

bool console_available() { return display_card_present() && module_driver_available("console"); }

std::unique_ptr<Driver> make_console_driver(const DriverOptions& options, std::string* error) {
  return make_module_driver("console", options, error);
}

}  // namespace

extern const DriverEntry console_driver_entry = {"console", console_available, make_console_driver};

}  // namespace bevel::kit
