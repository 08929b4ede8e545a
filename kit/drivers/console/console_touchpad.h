// Touchpads read straight through evdev (libevdev), where libinput cannot take them
// (no udevd to describe them): one finger moves the pointer by its motion, scaled by
// the pad's resolution so that a millimetre moves the pointer about as far as
// libinput does at its default speed (without its acceleration); the pad's buttons
// click (on a pad that is itself the button, one finger clicks left, two right, three
// middle); a short touch that hardly moves is a tap: a click of the left button (two
// fingers: right, three: middle). Two fingers or more move nothing.
//
// The translation is pure (TouchpadTranslator), so it is tested with recorded events.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kit/drivers/console/console_evdev.h"
#include "kit/drivers/console/console_input_event.h"

struct libevdev;

namespace bevel::kit {

struct TouchpadTraits {
  bool multitouch = false;  // contacts in slots (ABS_MT_SLOT, ABS_MT_TRACKING_ID, ABS_MT_POSITION_X/Y)
  bool buttonpad = false;   // INPUT_PROP_BUTTONPAD: the whole pad is one button
  double units_x = 0, units_y = 0;  // axis units a millimetre
};

// Whether a device is a touchpad: an indirect device (no INPUT_PROP_DIRECT) with a
// position (ABS_X/ABS_Y, or only the multi-touch ones), a finger tool (BTN_TOOL_FINGER)
// and touches (BTN_TOUCH), and no pen. Its traits in *traits when it is. An axis
// without a resolution is taken as the other one's; with neither, the pad is taken to
// be 100 mm wide with square units.
bool touchpad_traits(const libevdev* dev, TouchpadTraits* traits);

class TouchpadTranslator {
 public:
  // Pointer pixels a millimetre of finger motion.
  static constexpr double kPixelsPerMm = 12;
  // A tap: the touch lasted at most this long, and moved at most this far.
  static constexpr uint32_t kTapMs = 180;
  static constexpr double kTapMm = 2;

  explicit TouchpadTranslator(const TouchpadTraits& traits) : traits_(traits) {}
  // Motion first and then the buttons of each frame (SYN_REPORT), as EvdevTranslator.
  void feed(const RawEvent& e, std::vector<InputEvent>* out);
  // Forgets the motion and the touch under way (after events were dropped).
  void reset();

 private:
  struct Slot {
    bool on = false;
    int x = 0, y = 0;
  };
  static constexpr int kSlots = 16;

  int fingers() const;
  bool position(double* x, double* y) const;
  void button(uint32_t code, bool down, uint32_t time);

  TouchpadTraits traits_;
  std::array<Slot, kSlots> slots_{};
  int slot_ = 0;
  int tool_fingers_ = 0;  // from BTN_TOOL_FINGER .. BTN_TOOL_QUINTTAP
  bool touching_ = false;  // BTN_TOUCH (a pad without slots)
  int x_ = 0, y_ = 0;      // ABS_X, ABS_Y (a pad without slots)
  // The finger followed: its last position, while one finger is down.
  bool following_ = false;
  int followed_slot_ = -1;
  double last_x_ = 0, last_y_ = 0;
  // The touch under way, for taps.
  bool in_touch_ = false;
  uint32_t touch_began_ = 0;
  double travelled_mm_ = 0;
  int most_fingers_ = 0;
  bool clicked_ = false;  // a button was pressed during it: no tap
  int held_ = 0;          // physical buttons down (a pad with buttons of its own)
  // A pad that is its own button: pressed or let go in this frame; the button its
  // press clicked, 0 while up.
  bool pad_pressed_ = false, pad_let_go_ = false;
  uint32_t pad_button_ = 0;
  std::vector<InputEvent> pending_;
};

}  // namespace bevel::kit
