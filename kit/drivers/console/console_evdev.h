// The console driver's input devices read straight through evdev (libevdev), for the
// devices libinput will not take: on a board without udevd nothing describes them
// to libinput. Mice, absolute pointers (a virtual machine's tablet), touchscreens,
// pens and keyboards, turned into the same plain records as libinput's; touchpads
// through console_touchpad.h.
//
// The translation from evdev events is pure (EvdevTranslator), so it is tested
// without a device.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/drivers/console/console_input_event.h"

struct libevdev;

namespace bevel::kit {

class TouchpadTranslator;

// One evdev event as the kernel sends it (struct input_event), time in milliseconds.
struct RawEvent {
  uint16_t type = 0, code = 0;
  int32_t value = 0;
  uint32_t time = 0;
};

// What a device can do, as far as the translation cares.
struct EvdevTraits {
  bool relative = false;  // REL_X and REL_Y
  bool absolute = false;  // ABS_X and ABS_Y (or only the multi-touch positions)
  bool touch = false;     // a touchscreen: BTN_TOUCH presses where it touches
  bool pen = false;       // a pen tablet: BTN_TOUCH is the tip, the stylus buttons right and middle
  bool keyboard = false;  // letter keys
  bool pointer = false;   // any pointing device (a button to press with it)
  int min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  bool multitouch_only = false;  // positions only as ABS_MT_POSITION_X/Y
};

// A device's traits from what it reports: has(type, code) for its event codes (EV_KEY,
// EV_REL, EV_ABS), direct for INPUT_PROP_DIRECT (a screen to touch). Sorted as udev
// sorts devices, so a node read here is what libinput would make of it: a pen first,
// then a touchpad (a finger without a pen on an indirect surface), then an absolute
// device with a mouse button (a virtual machine's tablet: a pointer that always
// follows, whatever touch code it also names), and only then a touchscreen (BTN_TOUCH
// and no mouse button). The axis ranges are not filled in.
EvdevTraits evdev_traits(const std::function<bool(unsigned type, unsigned code)>& has, bool direct);

// Turns a device's events into records: motion first and then the buttons and keys
// of each frame (SYN_REPORT), in the order they came. Buttons come as evdev codes
// (BTN_LEFT, BTN_RIGHT, BTN_MIDDLE): the tip of a pen and a finger on a touchscreen
// as BTN_LEFT. Keys come as evdev key codes; the kernel's own repeats are dropped
// (the driver repeats held keys itself).
class EvdevTranslator {
 public:
  explicit EvdevTranslator(const EvdevTraits& traits) : traits_(traits) {}
  void set_screen(int width, int height) { width_ = width, height_ = height; }
  void feed(const RawEvent& e, std::vector<InputEvent>* out);
  // Forgets a frame under way (after events were dropped, or a VT switch).
  void reset();

 private:
  double scaled(int value, int min, int max, int size) const;

  EvdevTraits traits_;
  int width_ = 0, height_ = 0;
  int dx_ = 0, dy_ = 0;
  int x_ = 0, y_ = 0;
  bool moved_ = false;
  bool touching_ = false;
  int slot_ = 0;
  std::vector<InputEvent> pending_;  // buttons and keys of the frame
};

// An input device node read through libevdev.
class EvdevDevice {
 public:
  // Opens a node; null with *error (errno value in *err) when it cannot be opened,
  // and null without an error for a device that is neither a pointer nor a keyboard.
  static std::unique_ptr<EvdevDevice> open(const std::string& path, int* err);
  ~EvdevDevice();
  EvdevDevice(const EvdevDevice&) = delete;
  EvdevDevice& operator=(const EvdevDevice&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  const EvdevTraits& traits() const { return traits_; }
  void set_screen(int width, int height) { translator_.set_screen(width, height); }

  // Reads what the device sent; false when the device has gone.
  bool read(std::vector<InputEvent>* out);
  void set_leds(bool caps, bool num, bool scroll);

 private:
  EvdevDevice(int fd, std::string path, libevdev* dev, const EvdevTraits& traits);
  int fd_;
  std::string path_;
  libevdev* dev_;
  EvdevTraits traits_;
  EvdevTranslator translator_;
  std::unique_ptr<TouchpadTranslator> touchpad_;  // a touchpad's (console_touchpad.h), else null
};

}  // namespace bevel::kit
