// The console driver's input devices. The evdev codes come from the kernel's header,
// whose KEY_* macros would clash with the kit's console names: this file goes
// without those (BEVEL_NO_CONIO_NAMES), as any program may.
#define BEVEL_NO_CONIO_NAMES
#include "kit/drivers/console/console_input.h"

#include <linux/input-event-codes.h>

#include <dirent.h>
#include <fcntl.h>
#include <libinput.h>
#include <libudev.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "bevel/kit.h"
#include "kit/drivers/console/console_evdev.h"

namespace bevel::kit {
namespace {

constexpr uint32_t kBtnLeft = BTN_LEFT, kBtnRight = BTN_RIGHT, kBtnMiddle = BTN_MIDDLE;
constexpr uint32_t kBtnStylus = BTN_STYLUS, kBtnStylus2 = BTN_STYLUS2;
constexpr uint32_t kKeyA = KEY_A;

constexpr const char* kInputDir = "/dev/input";
// udevd's control socket: where it is there, udev keeps the device database and
// announces new devices.
constexpr const char* kUdevControl = "/run/udev/control";

int open_restricted(const char* path, int flags, void* data) {
  return static_cast<ConsoleInput*>(data)->open_device(path, flags);
}

void close_restricted(int fd, void*) { ::close(fd); }

constexpr libinput_interface kInterface = {open_restricted, close_restricted};

bool is_event_node(const char* name) { return std::strncmp(name, "event", 5) == 0; }

int kit_button(uint32_t code) {
  switch (code) {
    case kBtnLeft: return M_LEFT;
    case kBtnRight: return M_RIGHT;
    case kBtnMiddle: return M_MIDDLE;
    default: return 0;
  }
}

libinput_led li_leds(unsigned leds) {
  return libinput_led(((leds & 1) ? LIBINPUT_LED_CAPS_LOCK : 0) | ((leds & 2) ? LIBINPUT_LED_NUM_LOCK : 0) |
                      ((leds & 4) ? LIBINPUT_LED_SCROLL_LOCK : 0));
}

bool is_keyboard(libinput_device* d) {
  return libinput_device_has_capability(d, LIBINPUT_DEVICE_CAP_KEYBOARD) &&
         libinput_device_keyboard_has_key(d, kKeyA) > 0;
}

bool is_pointer(libinput_device* d) {
  return libinput_device_has_capability(d, LIBINPUT_DEVICE_CAP_POINTER) ||
         libinput_device_has_capability(d, LIBINPUT_DEVICE_CAP_TOUCH) ||
         libinput_device_has_capability(d, LIBINPUT_DEVICE_CAP_TABLET_TOOL);
}

// Bit `bit` of a sysfs capability bitmask.
bool has_bit(const std::string& mask, int bit) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < mask.size()) {
    while (i < mask.size() && (mask[i] == ' ' || mask[i] == '\n')) ++i;
    const size_t start = i;
    while (i < mask.size() && mask[i] != ' ' && mask[i] != '\n') ++i;
    if (i > start) words.push_back(mask.substr(start, i - start));
  }
  const size_t word = size_t(bit) / 64;  // sysfs words are longs
  if (word >= words.size()) return false;
  const unsigned long long v = std::strtoull(words[words.size() - 1 - word].c_str(), nullptr, 16);
  return (v >> (bit % 64)) & 1;
}

std::string read_small_file(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "r")) {
    char buf[1024];
    const size_t n = std::fread(buf, 1, sizeof buf, f);
    text.assign(buf, n);
    std::fclose(f);
  }
  return text;
}

// Whether udev has written its description of a device node (what libinput reads
// to take it). libinput waits seconds for one that never comes: a node without it
// goes to evdev at once.
bool described_by_udev(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  const std::string data = "/run/udev/data/c" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
  return access(data.c_str(), F_OK) == 0;
}

}  // namespace

bool looks_like_pointer(const std::string& rel, const std::string& abs, const std::string& key) {
  constexpr int kRelX = 0, kRelY = 1, kAbsX = 0, kAbsY = 1;
  constexpr int kBtnTouch = BTN_TOUCH, kBtnToolPen = BTN_TOOL_PEN;
  const bool left = has_bit(key, int(kBtnLeft));
  if (has_bit(rel, kRelX) && has_bit(rel, kRelY) && left) return true;
  return has_bit(abs, kAbsX) && has_bit(abs, kAbsY) && (left || has_bit(key, kBtnTouch) || has_bit(key, kBtnToolPen));
}

bool any_pointer_device() {
  const std::string root = "/sys/class/input";
  DIR* dir = opendir(root.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (dirent* e = readdir(dir)) {
    if (found || !is_event_node(e->d_name)) continue;
    const std::string caps = root + "/" + e->d_name + "/device/capabilities/";
    found = looks_like_pointer(read_small_file(caps + "rel"), read_small_file(caps + "abs"),
                               read_small_file(caps + "key"));
  }
  closedir(dir);
  return found;
}

int ConsoleInput::open_device(const char* path, int flags) {
  const int fd = ::open(path, flags | O_CLOEXEC);
  if (fd >= 0) return fd;
  const int err = errno;
  if ((err == EACCES || err == EPERM) && refused_.insert(path).second) {
    complaints_.push_back(std::string("cannot open ") + path + ": " + std::strerror(err) +
                          " (run as root, or join the input group)");
  }
  return -err;
}

ConsoleInput::ConsoleInput() = default;
ConsoleInput::~ConsoleInput() { close(); }

bool ConsoleInput::open(std::string* error) {
  close();
  udev_ = udev_new();
  if (udev_ == nullptr) {
    *error = "cannot start libudev";
    return false;
  }
  by_path_ = access(kUdevControl, F_OK) != 0;
  li_ = by_path_ ? libinput_path_create_context(&kInterface, this)
                 : libinput_udev_create_context(&kInterface, this, udev_);
  // What goes wrong with a device is said in one line of ours (take_complaints).
  if (li_ != nullptr) libinput_log_set_handler(li_, [](libinput*, libinput_log_priority, const char*, va_list) {});
  if (!by_path_) {
    if (li_ != nullptr && libinput_udev_assign_seat(li_, "seat0") != 0) {
      libinput_unref(li_);
      li_ = nullptr;
    }
  }
  if (li_ == nullptr) {
    *error = "cannot start libinput";
    close();
    return false;
  }
  if (by_path_) {
    epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
    inotify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_fd_ >= 0) inotify_add_watch(inotify_fd_, kInputDir, IN_CREATE | IN_ATTRIB);
    add_path_devices();
  }
  // The devices there now announce themselves at once: count the pointers before
  // the kit asks whether there is a mouse.
  std::vector<InputEvent> ignored;
  read(&ignored);
  return true;
}

void ConsoleInput::close() {
  for (libinput_device* d : keyboards_li_) libinput_device_unref(d);
  keyboards_li_.clear();
  added_paths_.clear();
  if (li_ != nullptr) libinput_unref(li_);
  li_ = nullptr;
  if (udev_ != nullptr) udev_unref(udev_);
  udev_ = nullptr;
  evdev_.clear();
  if (epoll_fd_ >= 0) ::close(epoll_fd_);
  epoll_fd_ = -1;
  if (inotify_fd_ >= 0) ::close(inotify_fd_);
  inotify_fd_ = -1;
  pointers_ = 0;
  keyboards_ = 0;
  touch_slot_ = -1;
}

void ConsoleInput::set_screen(int width, int height) {
  width_ = width, height_ = height;
  for (auto& d : evdev_) d->set_screen(width, height);
}

void ConsoleInput::count(bool pointer, bool keyboard, int by) {
  if (pointer) pointers_ = std::max(0, pointers_ + by);
  if (keyboard) keyboards_ = std::max(0, keyboards_ + by);
}

int ConsoleInput::fd() const { return li_ != nullptr ? libinput_get_fd(li_) : -1; }

void ConsoleInput::add_path_devices() {
  DIR* dir = opendir(kInputDir);
  if (dir == nullptr) return;
  while (dirent* e = readdir(dir)) {
    if (!is_event_node(e->d_name)) continue;
    const std::string path = std::string(kInputDir) + "/" + e->d_name;
    // libinput keeps one record per node: a node added twice is two devices.
    if (added_paths_.contains(path) || unusable_.contains(path)) continue;
    bool by_evdev = false;
    for (const auto& d : evdev_) by_evdev = by_evdev || d->path() == path;
    if (by_evdev) continue;
    libinput_device* d = described_by_udev(path) ? libinput_path_add_device(li_, path.c_str()) : nullptr;
    if (d != nullptr) {
      added_paths_[path] = d;
    } else if (!refused_.contains(path) && !add_evdev(path)) {
      unusable_.insert(path);
    }
  }
  closedir(dir);
}

// A node libinput would not take (no udevd described it), read through evdev: true
// when it is open now, or may open later (its permissions may yet change).
bool ConsoleInput::add_evdev(const std::string& path) {
  int err = 0;
  std::unique_ptr<EvdevDevice> d = EvdevDevice::open(path, &err);
  if (d == nullptr) {
    if ((err == EACCES || err == EPERM) && refused_.insert(path).second) {
      complaints_.push_back("cannot open " + path + ": " + std::strerror(err) +
                            " (run as root, or join the input group)");
    }
    return err == EACCES || err == EPERM;
  }
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = d->fd();
  if (epoll_fd_ < 0 || epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, d->fd(), &ev) != 0) return false;
  d->set_screen(width_, height_);
  count(d->traits().pointer, d->traits().keyboard, 1);
  if (d->traits().keyboard) d->set_leds(leds_ & 1, leds_ & 2, leds_ & 4);
  evdev_.push_back(std::move(d));
  return true;
}

void ConsoleInput::read_evdev(std::vector<InputEvent>* out) {
  for (size_t i = 0; i < evdev_.size();) {
    EvdevDevice& d = *evdev_[i];
    const size_t first = out->size();
    const bool alive = d.read(out);
    // Buttons come as evdev codes: the kit's, and none for the others.
    for (size_t k = first; k < out->size();) {
      InputEvent& e = (*out)[k];
      if (e.kind == InputEvent::Kind::button && (e.button = kit_button(uint32_t(e.button))) == 0) {
        out->erase(out->begin() + long(k));
      } else {
        ++k;
      }
    }
    if (alive) {
      ++i;
      continue;
    }
    // Unplugged: the node may come back (a new device), and is then looked at anew.
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, d.fd(), nullptr);
    count(d.traits().pointer, d.traits().keyboard, -1);
    evdev_.erase(evdev_.begin() + long(i));
  }
}

void ConsoleInput::read_hotplug() {
  if (inotify_fd_ < 0) return;
  alignas(inotify_event) char buf[4096];
  bool any = false;
  for (ssize_t n; (n = ::read(inotify_fd_, buf, sizeof buf)) > 0;) {
    any = true;
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
      // A node made anew (or given new rights) may be another device than the one
      // that had its name: looked at afresh.
      if (e->len > 0) {
        const std::string path = std::string(kInputDir) + "/" + e->name;
        unusable_.erase(path);
        refused_.erase(path);
      }
      at += ssize_t(sizeof(inotify_event)) + e->len;
    }
  }
  if (any) add_path_devices();
}

std::vector<std::string> ConsoleInput::take_complaints() { return std::exchange(complaints_, {}); }

void ConsoleInput::suspend() {
  touch_slot_ = -1;
  if (li_ == nullptr) return;
  if (!by_path_) {
    libinput_suspend(li_);
    return;
  }
  // By path each device goes, and each comes back once in resume(): libinput's own
  // resume would bring back those it had, and the nodes looked at anew would come
  // twice (every key and motion then arriving twice).
  for (const auto& [path, d] : added_paths_) libinput_path_remove_device(d);
  added_paths_.clear();
  std::vector<InputEvent> ignored;
  read(&ignored);
  for (const auto& d : evdev_) {
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, d->fd(), nullptr);
    count(d->traits().pointer, d->traits().keyboard, -1);
  }
  evdev_.clear();
  unusable_.clear();
}

void ConsoleInput::resume() {
  if (li_ == nullptr) return;
  if (by_path_) {
    add_path_devices();
  } else {
    libinput_resume(li_);
  }
}

void ConsoleInput::set_leds(bool caps, bool num, bool scroll) {
  leds_ = (caps ? 1u : 0u) | (num ? 2u : 0u) | (scroll ? 4u : 0u);
  for (libinput_device* d : keyboards_li_) libinput_device_led_update(d, li_leds(leds_));
  for (const auto& d : evdev_) d->set_leds(caps, num, scroll);
}

void ConsoleInput::read(std::vector<InputEvent>* out) {
  if (li_ == nullptr) return;
  libinput_dispatch(li_);
  while (libinput_event* event = libinput_get_event(li_)) {
    handle(event, out);
    libinput_event_destroy(event);
  }
  read_evdev(out);
}

void ConsoleInput::handle(libinput_event* event, std::vector<InputEvent>* out) {
  InputEvent e;
  switch (libinput_event_get_type(event)) {
    case LIBINPUT_EVENT_DEVICE_ADDED: {
      libinput_device* d = libinput_event_get_device(event);
      count(is_pointer(d), is_keyboard(d), 1);
      if (libinput_device_has_capability(d, LIBINPUT_DEVICE_CAP_KEYBOARD)) {
        keyboards_li_.push_back(libinput_device_ref(d));
        if (leds_ != 0) libinput_device_led_update(d, li_leds(leds_));
      }
      // A mouse moves the pointer as far as it moved, without acceleration: a
      // picture of a few hundred pixels wants precision, and a replayed motion then
      // lands where it landed before.
      if (libinput_device_config_accel_is_available(d)) {
        libinput_device_config_accel_set_profile(d, LIBINPUT_CONFIG_ACCEL_PROFILE_FLAT);
        libinput_device_config_accel_set_speed(d, 0.0);
      }
      return;
    }
    case LIBINPUT_EVENT_DEVICE_REMOVED: {
      libinput_device* d = libinput_event_get_device(event);
      count(is_pointer(d), is_keyboard(d), -1);
      for (auto k = keyboards_li_.begin(); k != keyboards_li_.end(); ++k) {
        if (*k == d) {
          libinput_device_unref(d);
          keyboards_li_.erase(k);
          break;
        }
      }
      std::erase_if(added_paths_, [d](const auto& entry) { return entry.second == d; });
      return;
    }
    case LIBINPUT_EVENT_KEYBOARD_KEY: {
      auto* k = libinput_event_get_keyboard_event(event);
      e.kind = InputEvent::Kind::key;
      e.key = libinput_event_keyboard_get_key(k);
      e.down = libinput_event_keyboard_get_key_state(k) == LIBINPUT_KEY_STATE_PRESSED;
      e.time = libinput_event_keyboard_get_time(k);
      break;
    }
    case LIBINPUT_EVENT_POINTER_MOTION: {
      auto* p = libinput_event_get_pointer_event(event);
      e.kind = InputEvent::Kind::relative;
      e.x = libinput_event_pointer_get_dx(p);
      e.y = libinput_event_pointer_get_dy(p);
      e.time = libinput_event_pointer_get_time(p);
      break;
    }
    case LIBINPUT_EVENT_POINTER_MOTION_ABSOLUTE: {
      // libinput scales from the device's own axis range to the size given.
      auto* p = libinput_event_get_pointer_event(event);
      e.kind = InputEvent::Kind::absolute;
      e.x = libinput_event_pointer_get_absolute_x_transformed(p, uint32_t(width_));
      e.y = libinput_event_pointer_get_absolute_y_transformed(p, uint32_t(height_));
      e.time = libinput_event_pointer_get_time(p);
      break;
    }
    case LIBINPUT_EVENT_POINTER_BUTTON: {
      auto* p = libinput_event_get_pointer_event(event);
      e.kind = InputEvent::Kind::button;
      e.button = kit_button(libinput_event_pointer_get_button(p));
      e.down = libinput_event_pointer_get_button_state(p) == LIBINPUT_BUTTON_STATE_PRESSED;
      e.time = libinput_event_pointer_get_time(p);
      if (e.button == 0) return;
      break;
    }
    case LIBINPUT_EVENT_TOUCH_DOWN:
    case LIBINPUT_EVENT_TOUCH_MOTION: {
      // The first finger down is the pointer, pressing the left button; others are
      // ignored until it lifts.
      auto* t = libinput_event_get_touch_event(event);
      const int slot = libinput_event_touch_get_seat_slot(t);
      const bool down = libinput_event_get_type(event) == LIBINPUT_EVENT_TOUCH_DOWN;
      if (down && touch_slot_ < 0) touch_slot_ = slot;
      if (slot != touch_slot_) return;
      touch_x_ = libinput_event_touch_get_x_transformed(t, uint32_t(width_));
      touch_y_ = libinput_event_touch_get_y_transformed(t, uint32_t(height_));
      e.kind = InputEvent::Kind::absolute;
      e.x = touch_x_, e.y = touch_y_;
      e.time = libinput_event_touch_get_time(t);
      out->push_back(e);
      if (!down) return;
      e.kind = InputEvent::Kind::button;
      e.button = M_LEFT;
      e.down = true;
      break;
    }
    case LIBINPUT_EVENT_TOUCH_UP:
    case LIBINPUT_EVENT_TOUCH_CANCEL: {
      auto* t = libinput_event_get_touch_event(event);
      const bool all = libinput_event_get_type(event) == LIBINPUT_EVENT_TOUCH_CANCEL;
      if (touch_slot_ < 0 || (!all && libinput_event_touch_get_seat_slot(t) != touch_slot_)) return;
      touch_slot_ = -1;
      e.kind = InputEvent::Kind::button;
      e.button = M_LEFT;
      e.down = false;
      e.x = touch_x_, e.y = touch_y_;
      e.time = libinput_event_touch_get_time(t);
      break;
    }
    case LIBINPUT_EVENT_TABLET_TOOL_AXIS:
    case LIBINPUT_EVENT_TABLET_TOOL_PROXIMITY:
    case LIBINPUT_EVENT_TABLET_TOOL_TIP: {
      // A pen: its position, and its tip on the surface as the left button.
      auto* t = libinput_event_get_tablet_tool_event(event);
      e.kind = InputEvent::Kind::absolute;
      e.x = libinput_event_tablet_tool_get_x_transformed(t, uint32_t(width_));
      e.y = libinput_event_tablet_tool_get_y_transformed(t, uint32_t(height_));
      e.time = libinput_event_tablet_tool_get_time(t);
      out->push_back(e);
      if (libinput_event_get_type(event) != LIBINPUT_EVENT_TABLET_TOOL_TIP) return;
      e.kind = InputEvent::Kind::button;
      e.button = M_LEFT;
      e.down = libinput_event_tablet_tool_get_tip_state(t) == LIBINPUT_TABLET_TOOL_TIP_DOWN;
      break;
    }
    case LIBINPUT_EVENT_TABLET_TOOL_BUTTON: {
      auto* t = libinput_event_get_tablet_tool_event(event);
      const uint32_t b = libinput_event_tablet_tool_get_button(t);
      e.kind = InputEvent::Kind::button;
      e.button = b == kBtnStylus ? M_RIGHT : b == kBtnStylus2 ? M_MIDDLE : 0;
      e.down = libinput_event_tablet_tool_get_button_state(t) == LIBINPUT_BUTTON_STATE_PRESSED;
      e.time = libinput_event_tablet_tool_get_time(t);
      if (e.button == 0) return;
      break;
    }
    default:
      return;
  }
  out->push_back(e);
}

}  // namespace bevel::kit
