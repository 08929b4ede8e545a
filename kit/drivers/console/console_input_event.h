// An input event of the console driver's devices, as a plain record for the driver to
// turn into kit input (whether libinput or evdev read it).
#pragma once

#include <cstdint>

namespace bevel::kit {

struct InputEvent {
  enum class Kind { relative, absolute, button, key };
  Kind kind = Kind::relative;
  double x = 0, y = 0;  // relative: motion in screen pixels; absolute: screen position
  int button = 0;       // M_LEFT, M_RIGHT or M_MIDDLE
  uint32_t key = 0;     // evdev key code
  bool down = false;    // button, key
  uint32_t time = 0;    // milliseconds
};

}  // namespace bevel::kit
