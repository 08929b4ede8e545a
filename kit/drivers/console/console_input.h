// The console driver's input devices through libinput: udev's seat where udev runs,
// else every /dev/input/event* by path with new ones picked up as they appear. The
// events come out as plain records for the driver to turn into kit input.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct libinput;
struct libinput_event;
struct udev;

namespace bevel::kit {

// Whether an evdev device with these capability bitmasks (as sysfs prints them:
// hexadecimal words, the most significant first) is a pointing device: relative X
// and Y with a left button (a mouse), or absolute X and Y with a left button, a touch
// or a pen (a tablet, a touchscreen). Joysticks are not.
bool looks_like_pointer(const std::string& rel, const std::string& abs, const std::string& key);

// Whether any input device of the machine looks like a pointing device (sysfs, no
// device opened).
bool any_pointer_device();

struct InputEvent {
  enum class Kind { relative, absolute, button, key };
  Kind kind = Kind::relative;
  double x = 0, y = 0;  // relative: motion in screen pixels; absolute: screen position
  int button = 0;       // M_LEFT, M_RIGHT or M_MIDDLE
  uint32_t key = 0;     // evdev key code
  bool down = false;    // button, key
  uint32_t time = 0;    // milliseconds
};

class ConsoleInput {
 public:
  ConsoleInput() = default;
  ~ConsoleInput() { close(); }
  ConsoleInput(const ConsoleInput&) = delete;
  ConsoleInput& operator=(const ConsoleInput&) = delete;

  // Starts libinput. false with *error when libinput cannot start at all; a device
  // that is there but may not be opened is not an error (see take_complaints).
  bool open(std::string* error);
  void close();
  bool is_open() const { return li_ != nullptr; }

  // The screen absolute devices are scaled to.
  void set_screen(int width, int height) { width_ = width, height_ = height; }

  // Readable when there is input (or a device came or went).
  int fd() const;
  // The second descriptor to watch, -1 when none: new device nodes, by path.
  int hotplug_fd() const { return inotify_fd_; }

  // Reads what the devices sent.
  void read(std::vector<InputEvent>* out);
  void read_hotplug();

  // One line for every device that could not be opened since the last call, naming
  // it and what is missing.
  std::vector<std::string> take_complaints();

  // Whether the devices are found by path (no udev running) rather than through udev.
  bool by_path() const { return by_path_; }

  // Whether any pointing device is there (mouse, tablet, touchscreen).
  bool has_pointer() const { return pointers_ > 0; }

  // VT switches: the devices are closed while another terminal shows.
  void suspend();
  void resume();

  // From libinput's open callback.
  int open_device(const char* path, int flags);

 private:
  void add_path_devices();
  void handle(libinput_event* event, std::vector<InputEvent>* out);

  libinput* li_ = nullptr;
  udev* udev_ = nullptr;
  bool by_path_ = false;
  int inotify_fd_ = -1;
  int width_ = 0, height_ = 0;
  int pointers_ = 0;
  int touch_slot_ = -1;  // the touch that acts as the left button
  double touch_x_ = 0, touch_y_ = 0;
  std::vector<std::string> added_paths_;  // by path: the nodes libinput has
  std::set<std::string> refused_;   // may not be opened
  std::set<std::string> unusable_;  // by path: libinput will not take them
  std::vector<std::string> complaints_;
};

}  // namespace bevel::kit
