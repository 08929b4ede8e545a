// The console driver: the whole screen of a bare Linux console, no desktop and no
// GL. KMS through libdrm for the picture, libinput for mice, tablets, touchscreens
// and keyboards (keys through libxkbcommon), and the manners a program owes the
// virtual terminal it borrows.
#pragma once

#include <memory>
#include <string>

#include "kit/driver.h"

namespace bevel::kit {

// Makes the driver; its devices open with the first graphics mode. Null with *error
// naming the cause when it cannot.
std::unique_ptr<Driver> make_console_driver(const DriverOptions& options, std::string* error);

// Whether a KMS device with a connected output opens on this machine.
bool console_available();

}  // namespace bevel::kit
