// A driver with a mirror beside it (mirror=vnc): the same frame shown on both at
// the same presentations, input taken from both.
#pragma once

#include <memory>

#include "kit/driver/driver.h"

namespace bevel::kit {

// `shown` is the run's display, `mirror` the driver that serves the same frame
// elsewhere; `mirror_input` whether the mirror's viewers may click and type (not
// view-only). Their input wakes the display's waits.
std::unique_ptr<Driver> make_mirrored_driver(std::unique_ptr<Driver> shown, std::unique_ptr<Driver> mirror,
                                             bool mirror_input);

}  // namespace bevel::kit
