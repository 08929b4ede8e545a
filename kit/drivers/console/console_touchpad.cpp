// Touchpads through libevdev: one finger's motion as relative pointer motion.
#include "kit/drivers/console/console_touchpad.h"

#include <libevdev/libevdev.h>

#include <algorithm>
#include <cmath>

namespace bevel::kit {
namespace {

// Turns a touchpad's raw events into relative motion, clicks and taps. touchpad_traits first
// decides whether a device is a touchpad and how many units make a millimetre. feed then gathers
// contacts, tools and buttons event by event, and at SYN_REPORT, with the frame complete, counts
// the fingers, settles a pad click, measures one finger's motion and judges a tap. Button events
// wait in pending_ until then and go out after the frame's motion.
constexpr double kAssumedWidthMm = 100;

int finger_tool(uint16_t code) {
  switch (code) {
    case BTN_TOOL_FINGER: return 1;
    case BTN_TOOL_DOUBLETAP: return 2;
    case BTN_TOOL_TRIPLETAP: return 3;
    case BTN_TOOL_QUADTAP: return 4;
    case BTN_TOOL_QUINTTAP: return 5;
    default: return 0;
  }
}

// The button a number of fingers clicks with: one left, two right, three or more middle.
uint32_t button_for(int fingers) { return fingers >= 3 ? BTN_MIDDLE : fingers == 2 ? BTN_RIGHT : BTN_LEFT; }

}  // namespace

bool touchpad_traits(const libevdev* dev, TouchpadTraits* traits) {
  auto has = [dev](unsigned type, unsigned code) { return libevdev_has_event_code(dev, type, code) == 1; };
  const bool single = has(EV_ABS, ABS_X) && has(EV_ABS, ABS_Y);
  const bool multi = has(EV_ABS, ABS_MT_POSITION_X) && has(EV_ABS, ABS_MT_POSITION_Y) && has(EV_ABS, ABS_MT_SLOT);
  // A direct device such as a touchscreen, or one with a pen, is turned down, and *traits is left
  // unwritten.
  if (!(single || multi) || !has(EV_KEY, BTN_TOOL_FINGER) || !has(EV_KEY, BTN_TOUCH) || has(EV_KEY, BTN_TOOL_PEN) ||
      libevdev_has_property(dev, INPUT_PROP_DIRECT) == 1) {
    return false;
  }
  TouchpadTraits t;
  t.multitouch = multi;
  t.buttonpad = libevdev_has_property(dev, INPUT_PROP_BUTTONPAD) == 1;
  const input_absinfo* x = libevdev_get_abs_info(dev, multi ? ABS_MT_POSITION_X : ABS_X);
  const input_absinfo* y = libevdev_get_abs_info(dev, multi ? ABS_MT_POSITION_Y : ABS_Y);
  t.units_x = x != nullptr ? x->resolution : 0;
  t.units_y = y != nullptr ? y->resolution : 0;
  // An axis without a resolution borrows the other's.
  if (t.units_x <= 0) t.units_x = t.units_y;
  if (t.units_y <= 0) t.units_y = t.units_x;
  // With neither resolution known, the horizontal range is taken to span the assumed width: 0 to
  // 3000 gives 30 units per millimetre on both axes. The fallback of 1 keeps the divisors in feed
  // above zero.
  if (t.units_x <= 0) {
    const double range = x != nullptr ? double(x->maximum) - x->minimum : 0;
    t.units_x = t.units_y = range > 0 ? range / kAssumedWidthMm : 1;
  }
  *traits = t;
  return true;
}

// The next one-finger frame only sets a new starting point, so the pointer does not jump. Queued
// button events are dropped; contacts and held buttons stay recorded.
void TouchpadTranslator::reset() {
  following_ = false;
  in_touch_ = false;
  pending_.clear();
}

int TouchpadTranslator::fingers() const {
  int contacts = 0;
  if (traits_.multitouch) {
    for (const Slot& s : slots_) contacts += s.on ? 1 : 0;
  } else {
    contacts = touching_ ? 1 : 0;
  }
  // A pad tracks fewer contacts than it counts: the tool says how many.
  return contacts == 0 ? 0 : std::max(contacts, tool_fingers_);
}

// The one finger's position, when one finger is down.
bool TouchpadTranslator::position(double* x, double* y) const {
  if (!traits_.multitouch) {
    *x = x_, *y = y_;
    return true;
  }
  for (const Slot& s : slots_) {
    if (s.on) {
      *x = s.x, *y = s.y;
      return true;
    }
  }
  return false;
}

void TouchpadTranslator::button(uint32_t code, bool down, uint32_t time) {
  InputEvent b;
  b.kind = InputEvent::Kind::button;
  b.button = int(code);
  b.down = down;
  b.time = time;
  pending_.push_back(b);
}

void TouchpadTranslator::feed(const RawEvent& e, std::vector<InputEvent>* out) {
  switch (e.type) {
    case EV_ABS:
      if (e.code == ABS_MT_SLOT) slot_ = e.value;
      if (e.code == ABS_X) x_ = e.value;
      if (e.code == ABS_Y) y_ = e.value;
      // The slot stays selected until the next ABS_MT_SLOT, so events for a slot beyond kSlots are
      // ignored until then.
      if (slot_ >= 0 && slot_ < kSlots) {
        Slot& s = slots_[size_t(slot_)];
        if (e.code == ABS_MT_TRACKING_ID) {
          // A tracking id of -1 means the contact has lifted.
          s.on = e.value >= 0;
          // A new contact in the followed slot is another finger.
          if (slot_ == followed_slot_) following_ = false;
        }
        if (e.code == ABS_MT_POSITION_X) s.x = e.value;
        if (e.code == ABS_MT_POSITION_Y) s.y = e.value;
      }
      return;
    case EV_KEY: {
      // Value 2 is the kernel's key repeat, neither a press nor a release.
      if (e.value == 2) return;
      const bool down = e.value != 0;
      if (e.code == BTN_TOUCH) touching_ = down;
      if (const int n = finger_tool(e.code); n != 0) {
        if (down) {
          tool_fingers_ = n;
        } else if (tool_fingers_ == n) {
          // Only the current tool's release clears the count: going from one finger to two, a
          // BTN_TOOL_FINGER release arriving after the DOUBLETAP press must not wipe the 2.
          tool_fingers_ = 0;
        }
      }
      if (e.code != BTN_LEFT && e.code != BTN_RIGHT && e.code != BTN_MIDDLE) return;
      if (traits_.buttonpad) {
        // The pad clicks by the fingers on it, counted at the frame's end.
        (down ? pad_pressed_ : pad_let_go_) = true;
        return;
      }
      if (down) clicked_ = true;
      // A release whose press was not seen leaves the count at 0.
      held_ = std::max(0, held_ + (down ? 1 : -1));
      button(e.code, down, e.time);
      return;
    }
    case EV_SYN:
      if (e.code != SYN_REPORT) return;
      break;
    default:
      return;
  }
  const int now = fingers();
  if (pad_pressed_ && pad_button_ == 0) {
    // A click with no finger counted is a left click. The button is remembered so that the release
    // matches the press even if the number of fingers has changed meanwhile.
    pad_button_ = button_for(std::max(now, 1));
    button(pad_button_, true, e.time);
    clicked_ = true;
  }
  if (pad_let_go_ && pad_button_ != 0) {
    button(pad_button_, false, e.time);
    pad_button_ = 0;
  }
  pad_pressed_ = pad_let_go_ = false;
  double x = 0, y = 0;
  if (now == 1 && position(&x, &y)) {
    int slot = -1;
    if (traits_.multitouch) {
      // fingers() is never less than the number of slots in use, so exactly one is on here, the
      // same one position() read. Single-touch pads keep slot -1.
      for (int i = 0; i < kSlots; ++i) {
        if (slots_[size_t(i)].on) slot = i;
      }
    }
    // Motion needs the same finger in two successive frames; a new or different one only sets
    // last_x_ and last_y_. At 30 units per millimetre, a step of 60 units is 2 mm, or 2 *
    // kPixelsPerMm pixels.
    if (following_ && slot == followed_slot_) {
      const double dx_mm = (x - last_x_) / traits_.units_x, dy_mm = (y - last_y_) / traits_.units_y;
      if (dx_mm != 0 || dy_mm != 0) {
        InputEvent m;
        m.kind = InputEvent::Kind::relative;
        m.x = dx_mm * kPixelsPerMm;
        m.y = dy_mm * kPixelsPerMm;
        m.time = e.time;
        out->push_back(m);
        travelled_mm_ += std::hypot(dx_mm, dy_mm);
      }
    }
    following_ = true;
    followed_slot_ = slot;
    last_x_ = x, last_y_ = y;
  } else {
    following_ = false;
  }
  // Taps.
  if (now == 0 && !in_touch_) clicked_ = held_ > 0 || pad_button_ != 0;
  if (now > 0 && !in_touch_) {
    in_touch_ = true;
    touch_began_ = e.time;
    travelled_mm_ = 0;
    most_fingers_ = 0;
  }
  // Fingers rarely lift in the same frame, so the largest count decides the button: 2, 1, 0 is
  // still a two-finger tap.
  if (in_touch_) most_fingers_ = std::max(most_fingers_, now);
  if (now == 0 && in_touch_) {
    in_touch_ = false;
    // A touch during which a button went down or was already held is no tap, however short and
    // still it was.
    if (!clicked_ && e.time - touch_began_ <= kTapMs && travelled_mm_ <= kTapMm) {
      button(button_for(most_fingers_), true, e.time);
      button(button_for(most_fingers_), false, e.time);
    }
    // A button still held counts against the next touch too.
    clicked_ = held_ > 0 || pad_button_ != 0;
  }
  // Motion is already in `out`, so a click lands where the frame's motion took the pointer.
  out->insert(out->end(), pending_.begin(), pending_.end());
  pending_.clear();
}

}  // namespace bevel::kit
