// The vnc driver's entry in the kit's table: a stub that loads the driver's module
// (bevel-driver-vnc.so, see kit/driver/driver_module.h) only when the vnc driver or a
// mirror=vnc is asked for, so that no other run maps libvncserver.
#include "kit/driver/driver_module.h"

namespace bevel::kit {
namespace {

// Never the default choice: a frame served to viewers who may not be there is no
// screen a person at the machine sees.
bool vnc_available() { return false; }

std::unique_ptr<Driver> make_vnc_driver(const DriverOptions& options, std::string* error) {
  return make_module_driver("vnc", options, error);
}

}  // namespace

extern const DriverEntry vnc_driver_entry = {"vnc", vnc_available, make_vnc_driver};

}  // namespace bevel::kit
