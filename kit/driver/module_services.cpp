// Built into every driver module: the kit services a driver calls (kit/driver/driver.h and
// the few public kit calls drivers use), passed on through the table the kit hands
// the module when it loads it. The module is built with hidden symbols, so these
// definitions serve the module alone and never stand in for the kit's own.
#include <cstdlib>

#include "kit/driver/driver_module.h"
#include "kit/driver/module_abi.h"

namespace bevel::kit {
namespace {

const DriverServices* kit_services = nullptr;

}  // namespace

void kit_post_motion(int x, int y, int32_t time) { kit_services->post_motion(x, y, time); }
void kit_post_button(int x, int y, int button, bool down, int32_t time) {
  kit_services->post_button(x, y, button, down, time);
}
void kit_post_key(int key, int kbstat, int32_t time) { kit_services->post_key(key, kbstat, time); }
const GrFrame* kit_frame() { return kit_services->frame(); }
const Rgb* kit_palette() { return kit_services->palette(); }
const PointerShape& kit_pointer_shape() { return kit_services->pointer_shape(); }
void kit_end_program(int status, const std::string& message) {
  kit_services->end_program(status, message);
  std::abort();  // the kit's end never returns
}

bool kit_stop_requested() { return kit_services->stop_requested(); }

// The module's own entry, defined by the driver's source.
extern const DriverEntry module_driver_entry;

}  // namespace bevel::kit

MouseCursorState MouseGetCursorState() { return bevel::kit::kit_services->cursor_state(); }
int GrNumColors() { return bevel::kit::kit_services->num_colors(); }

extern "C" {

__attribute__((visibility("default"))) extern const char bevel_driver_module_abi[];
const char bevel_driver_module_abi[] = BEVEL_DRIVER_MODULE_ABI;

__attribute__((visibility("default"))) const bevel::kit::DriverEntry* bevel_driver_module(
    const bevel::kit::DriverServices* services) {
  bevel::kit::kit_services = services;
  return &bevel::kit::module_driver_entry;
}
}
