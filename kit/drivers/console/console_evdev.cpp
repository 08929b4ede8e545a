// The console driver's input devices through libevdev.
#include "kit/drivers/console/console_evdev.h"
#include "kit/drivers/console/console_touchpad.h"

#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

#include <cerrno>

namespace bevel::kit {
namespace {

// Key codes: below the buttons, and the keys numbered after the button block.
bool is_key(uint16_t code) { return code < BTN_MISC || (code >= KEY_OK && code < BTN_TRIGGER_HAPPY); }

uint32_t ms(const input_event& e) { return uint32_t(e.input_event_sec * 1000 + e.input_event_usec / 1000); }

}  // namespace

EvdevTraits evdev_traits(const std::function<bool(unsigned type, unsigned code)>& has, bool direct) {
  EvdevTraits t;
  t.relative = has(EV_REL, REL_X) && has(EV_REL, REL_Y);
  const bool single = has(EV_ABS, ABS_X) && has(EV_ABS, ABS_Y);
  const bool multi = has(EV_ABS, ABS_MT_POSITION_X) && has(EV_ABS, ABS_MT_POSITION_Y);
  t.absolute = single || multi;
  t.multitouch_only = !single && multi;
  t.pen = t.absolute && (has(EV_KEY, BTN_TOOL_PEN) || has(EV_KEY, BTN_STYLUS));
  // A touchpad (an indirect device) moves a pointer: not a screen to touch.
  const bool touchpad = t.absolute && !t.pen && has(EV_KEY, BTN_TOOL_FINGER) && !direct;
  const bool mouse_button = has(EV_KEY, BTN_LEFT) || has(EV_KEY, BTN_RIGHT) || has(EV_KEY, BTN_MIDDLE);
  // A virtual machine's tablet may name BTN_TOUCH beside its buttons (qemu's virtio
  // tablet does in 10.0, for its touch events; not in 7.2), yet is an absolute mouse:
  // its position counts untouched.
  t.touch = t.absolute && !t.pen && !touchpad && !mouse_button && has(EV_KEY, BTN_TOUCH);
  t.keyboard = has(EV_KEY, KEY_A) && has(EV_KEY, KEY_Z);
  t.pointer = (t.relative && has(EV_KEY, BTN_LEFT)) || (t.absolute && !touchpad && (has(EV_KEY, BTN_LEFT) || t.touch || t.pen));
  return t;
}

double EvdevTranslator::scaled(int value, int min, int max, int size) const {
  // As libinput scales: the axis range, both ends included, over the screen's pixels.
  const double range = double(max) - double(min) + 1;
  return range <= 0 ? 0 : (double(value) - min) * size / range;
}

void EvdevTranslator::reset() {
  dx_ = dy_ = 0;
  moved_ = false;
  touching_ = false;
  pending_.clear();
}

void EvdevTranslator::feed(const RawEvent& e, std::vector<InputEvent>* out) {
  auto button = [&](uint32_t code, bool down) {
    InputEvent b;
    b.kind = InputEvent::Kind::button;
    b.button = int(code);
    b.down = down;
    b.time = e.time;
    pending_.push_back(b);
  };
  switch (e.type) {
    case EV_REL:
      if (e.code == REL_X) dx_ += e.value;
      if (e.code == REL_Y) dy_ += e.value;
      return;
    case EV_ABS:
      if (e.code == ABS_MT_SLOT) slot_ = e.value;
      if (traits_.multitouch_only ? e.code == ABS_MT_POSITION_X && slot_ == 0 : e.code == ABS_X) {
        x_ = e.value, moved_ = true;
      }
      if (traits_.multitouch_only ? e.code == ABS_MT_POSITION_Y && slot_ == 0 : e.code == ABS_Y) {
        y_ = e.value, moved_ = true;
      }
      return;
    case EV_KEY: {
      if (e.value == 2) return;  // the kernel's repeat
      const bool down = e.value != 0;
      if (e.code == BTN_LEFT || e.code == BTN_RIGHT || e.code == BTN_MIDDLE) {
        button(e.code, down);
      } else if (e.code == BTN_TOUCH && (traits_.touch || traits_.pen)) {
        if (traits_.touch) touching_ = down;
        button(BTN_LEFT, down);
      } else if (traits_.pen && (e.code == BTN_STYLUS || e.code == BTN_STYLUS2)) {
        button(e.code == BTN_STYLUS ? BTN_RIGHT : BTN_MIDDLE, down);
      } else if (is_key(e.code)) {
        InputEvent k;
        k.kind = InputEvent::Kind::key;
        k.key = e.code;
        k.down = down;
        k.time = e.time;
        pending_.push_back(k);
      }
      return;
    }
    case EV_SYN:
      if (e.code != SYN_REPORT) return;
      break;
    default:
      return;
  }
  if (dx_ != 0 || dy_ != 0) {
    InputEvent m;
    m.kind = InputEvent::Kind::relative;
    m.x = dx_, m.y = dy_;
    m.time = e.time;
    out->push_back(m);
  }
  // A touchscreen's position counts only while a finger is on it.
  if (traits_.absolute && moved_ && (!traits_.touch || touching_)) {
    InputEvent m;
    m.kind = InputEvent::Kind::absolute;
    m.x = scaled(x_, traits_.min_x, traits_.max_x, width_);
    m.y = scaled(y_, traits_.min_y, traits_.max_y, height_);
    m.time = e.time;
    out->push_back(m);
  }
  out->insert(out->end(), pending_.begin(), pending_.end());
  dx_ = dy_ = 0;
  moved_ = false;
  pending_.clear();
}

std::unique_ptr<EvdevDevice> EvdevDevice::open(const std::string& path, int* err) {
  *err = 0;
  const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  const int fd_ro = fd >= 0 ? fd : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ro < 0) {
    *err = errno;
    return nullptr;
  }
  libevdev* dev = nullptr;
  if (libevdev_new_from_fd(fd_ro, &dev) != 0) {
    *err = ENODEV;
    ::close(fd_ro);
    return nullptr;
  }
  EvdevTraits t = evdev_traits([dev](unsigned type, unsigned code) { return libevdev_has_event_code(dev, type, code) == 1; },
                               libevdev_has_property(dev, INPUT_PROP_DIRECT) == 1);
  // A touchpad moves the pointer by a finger's motion.
  TouchpadTraits pad;
  const bool read_as_touchpad = !t.pen && touchpad_traits(dev, &pad);
  if (t.absolute) {
    const input_absinfo* x = libevdev_get_abs_info(dev, t.multitouch_only ? ABS_MT_POSITION_X : ABS_X);
    const input_absinfo* y = libevdev_get_abs_info(dev, t.multitouch_only ? ABS_MT_POSITION_Y : ABS_Y);
    if (x != nullptr) t.min_x = x->minimum, t.max_x = x->maximum;
    if (y != nullptr) t.min_y = y->minimum, t.max_y = y->maximum;
  }
  t.pointer = t.pointer || read_as_touchpad;
  if (!t.pointer && !t.keyboard) {
    // A power button, a lid switch, a joystick: nothing of the kit's.
    libevdev_free(dev);
    ::close(fd_ro);
    return nullptr;
  }
  std::unique_ptr<EvdevDevice> device(new EvdevDevice(fd_ro, path, dev, t));
  if (read_as_touchpad) device->touchpad_ = std::make_unique<TouchpadTranslator>(pad);
  return device;
}

EvdevDevice::EvdevDevice(int fd, std::string path, libevdev* dev, const EvdevTraits& traits)
    : fd_(fd), path_(std::move(path)), dev_(dev), traits_(traits), translator_(traits) {}

EvdevDevice::~EvdevDevice() {
  libevdev_free(dev_);
  ::close(fd_);
}

bool EvdevDevice::read(std::vector<InputEvent>* out) {
  unsigned flags = LIBEVDEV_READ_FLAG_NORMAL;
  for (;;) {
    input_event ev;
    const int r = libevdev_next_event(dev_, flags, &ev);
    if (r == -EAGAIN) {
      if (flags == LIBEVDEV_READ_FLAG_NORMAL) return true;
      flags = LIBEVDEV_READ_FLAG_NORMAL;  // the state caught up after dropped events
      continue;
    }
    if (r < 0) return r != -ENODEV && r != -EIO;
    if (r == LIBEVDEV_READ_STATUS_SYNC) {
      // The kernel dropped events: what went on meanwhile is caught up as a state.
      if (flags == LIBEVDEV_READ_FLAG_NORMAL) translator_.reset();
      if (flags == LIBEVDEV_READ_FLAG_NORMAL && touchpad_ != nullptr) touchpad_->reset();
      flags = LIBEVDEV_READ_FLAG_SYNC;
    }
    const RawEvent raw{ev.type, ev.code, ev.value, ms(ev)};
    if (touchpad_ != nullptr) {
      touchpad_->feed(raw, out);
    } else {
      translator_.feed(raw, out);
    }
  }
}

void EvdevDevice::set_leds(bool caps, bool num, bool scroll) {
  if (!traits_.keyboard || !libevdev_has_event_type(dev_, EV_LED)) return;
  auto state = [](bool on) { return on ? LIBEVDEV_LED_ON : LIBEVDEV_LED_OFF; };
  libevdev_kernel_set_led_values(dev_, LED_CAPSL, state(caps), LED_NUML, state(num), LED_SCROLLL, state(scroll), -1);
}

}  // namespace bevel::kit
