// The console driver's input devices through libinput: udev's seat where udev runs,
// else every /dev/input/event* by path with new ones picked up as they appear
// (inotify). A device libinput will not take by path (no udevd described it) is read
// through evdev instead. The events come out as plain records for the driver to turn
// into kit input.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kit/drivers/console/console_input_event.h"

struct libinput;
struct libinput_device;
struct libinput_event;
struct udev;

namespace bevel::kit {

class EvdevDevice;

// Whether an evdev device with these capability bitmasks (as sysfs prints them:
// hexadecimal words, the most significant first) is a pointing device: relative X
// and Y with a left button (a mouse), or absolute X and Y with a left button, a touch
// or a pen (a tablet, a touchscreen). Joysticks are not.
bool looks_like_pointer(const std::string& rel, const std::string& abs, const std::string& key);

// Whether any input device of the machine looks like a pointing device (sysfs, no
// device opened).
bool any_pointer_device();

class ConsoleInput {
 public:
  ConsoleInput();
  ~ConsoleInput();
  ConsoleInput(const ConsoleInput&) = delete;
  ConsoleInput& operator=(const ConsoleInput&) = delete;

  // Starts libinput. false with *error when libinput cannot start at all; a device
  // that is there but may not be opened is not an error (see take_complaints).
  bool open(std::string* error);
  void close();
  bool is_open() const { return li_ != nullptr; }

  // The screen absolute devices are scaled to.
  void set_screen(int width, int height);

  // Readable when there is input (or a device came or went).
  int fd() const;
  // Readable when a device read through evdev has input; -1 when none is open.
  int evdev_fd() const { return evdev_.empty() ? -1 : epoll_fd_; }
  // The descriptor to watch for new device nodes (by path), -1 when none.
  int hotplug_fd() const { return inotify_fd_; }

  // Reads what the devices sent.
  void read(std::vector<InputEvent>* out);
  void read_hotplug();

  // One line for every device that could not be opened since the last call, naming
  // it and what is missing.
  std::vector<std::string> take_complaints();

  // Whether the devices are found by path (no udev running) rather than through udev.
  bool by_path() const { return by_path_; }
  // How many devices are read through evdev rather than libinput.
  int evdev_count() const { return int(evdev_.size()); }

  // The keyboards' Caps, Num and Scroll Lock lights.
  void set_leds(bool caps, bool num, bool scroll);

  // Whether any pointing device is there (mouse, tablet, touchscreen).
  bool has_pointer() const { return pointers_ > 0; }
  // Whether any keyboard with letter keys is there (not merely a power button).
  bool has_keyboard() const { return keyboards_ > 0; }

  // VT switches: the devices are closed while another terminal shows, and opened
  // again (each once) when it is back.
  void suspend();
  void resume();

  // From libinput's open callback.
  int open_device(const char* path, int flags);

 private:
  void add_path_devices();
  bool add_evdev(const std::string& path);
  void read_evdev(std::vector<InputEvent>* out);
  void handle(libinput_event* event, std::vector<InputEvent>* out);
  void count(bool pointer, bool keyboard, int by);

  libinput* li_ = nullptr;
  udev* udev_ = nullptr;
  bool by_path_ = false;
  int inotify_fd_ = -1;
  int width_ = 0, height_ = 0;
  int pointers_ = 0;
  int keyboards_ = 0;
  int touch_slot_ = -1;  // the touch that acts as the left button
  double touch_x_ = 0, touch_y_ = 0;
  std::map<std::string, libinput_device*> added_paths_;  // by path: the nodes libinput has
  std::vector<libinput_device*> keyboards_li_;            // for the lights
  std::vector<std::unique_ptr<EvdevDevice>> evdev_;       // the nodes read through evdev
  int epoll_fd_ = -1;
  unsigned leds_ = 0;  // 1: Caps, 2: Num, 4: Scroll
  std::set<std::string> refused_;   // may not be opened
  std::set<std::string> unusable_;  // by path: neither libinput nor evdev takes them
  std::vector<std::string> complaints_;
};

}  // namespace bevel::kit
