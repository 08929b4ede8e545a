// Touchpads read through evdev: recorded event sequences in, pointer motion and
// clicks out.
#include <gtest/gtest.h>
#include <libevdev/libevdev.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "kit/drivers/console/console_touchpad.h"

namespace {

using bevel::kit::InputEvent;
using bevel::kit::RawEvent;
using bevel::kit::TouchpadTraits;
using bevel::kit::TouchpadTranslator;

// Lines as evemu-record writes them: "E: SECONDS TYPE CODE VALUE", type and code in
// hexadecimal; anything after '#' is a comment.
std::vector<RawEvent> recording(const std::string& text) {
  std::vector<RawEvent> events;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    double seconds = 0;
    unsigned type = 0, code = 0;
    int value = 0;
    if (std::sscanf(line.c_str(), " E: %lf %x %x %d", &seconds, &type, &code, &value) == 4) {
      events.push_back({uint16_t(type), uint16_t(code), value, uint32_t(std::lround(seconds * 1000))});
    }
  }
  return events;
}

// A pad's events built frame by frame, for the cases a recording would only repeat.
class Pad {
 public:
  Pad& slot(int s, int id) { return abs(ABS_MT_SLOT, s).abs(ABS_MT_TRACKING_ID, id); }
  Pad& at(int s, int x, int y) { return abs(ABS_MT_SLOT, s).abs(ABS_MT_POSITION_X, x).abs(ABS_MT_POSITION_Y, y); }
  Pad& fingers(int n) {
    static const uint16_t tools[] = {BTN_TOOL_FINGER, BTN_TOOL_DOUBLETAP, BTN_TOOL_TRIPLETAP};
    for (int i = 0; i < 3; ++i) key(tools[i], n == i + 1);
    return key(BTN_TOUCH, n > 0);
  }
  Pad& key(uint16_t code, bool down) { return add(EV_KEY, code, down ? 1 : 0); }
  Pad& abs(uint16_t code, int value) { return add(EV_ABS, code, value); }
  Pad& frame(uint32_t ms) {
    time_ = ms;
    return add(EV_SYN, SYN_REPORT, 0);
  }
  const std::vector<RawEvent>& events() const { return events_; }

 private:
  Pad& add(uint16_t type, uint16_t code, int value) {
    events_.push_back({type, code, value, time_});
    return *this;
  }
  std::vector<RawEvent> events_;
  uint32_t time_ = 0;
};

struct Result {
  double dx = 0, dy = 0;
  int motions = 0;
  std::vector<std::string> buttons;  // "left down", "right up" ...
};

Result translate(const TouchpadTraits& traits, const std::vector<RawEvent>& events) {
  TouchpadTranslator t(traits);
  std::vector<InputEvent> out;
  for (const RawEvent& e : events) t.feed(e, &out);
  Result r;
  for (const InputEvent& e : out) {
    if (e.kind == InputEvent::Kind::relative) {
      r.dx += e.x, r.dy += e.y, ++r.motions;
    } else if (e.kind == InputEvent::Kind::button) {
      const char* name = e.button == BTN_LEFT ? "left" : e.button == BTN_RIGHT ? "right" : "middle";
      r.buttons.push_back(std::string(name) + (e.down ? " down" : " up"));
    }
  }
  return r;
}

TouchpadTraits pad_traits(double units = 40, bool buttonpad = true, bool multitouch = true) {
  TouchpadTraits t;
  t.units_x = t.units_y = units;
  t.buttonpad = buttonpad;
  t.multitouch = multitouch;
  return t;
}

constexpr double kPx = TouchpadTranslator::kPixelsPerMm;

// One finger on a clickpad of 40 units a millimetre: 10 mm to the right in four
// reports, 5 mm down in two, lifted after 300 ms (no tap).
const char* kOneFingerSwipe = R"(
E: 0.000000 0003 002f 0     # ABS_MT_SLOT 0
E: 0.000000 0003 0039 41    # ABS_MT_TRACKING_ID
E: 0.000000 0003 0035 1000  # ABS_MT_POSITION_X
E: 0.000000 0003 0036 1000  # ABS_MT_POSITION_Y
E: 0.000000 0001 014a 1     # BTN_TOUCH
E: 0.000000 0001 0145 1     # BTN_TOOL_FINGER
E: 0.000000 0003 0000 1000  # ABS_X
E: 0.000000 0003 0001 1000  # ABS_Y
E: 0.000000 0000 0000 0     # SYN_REPORT
E: 0.011000 0003 0035 1100
E: 0.011000 0003 0000 1100
E: 0.011000 0000 0000 0
E: 0.022000 0003 0035 1200
E: 0.022000 0003 0000 1200
E: 0.022000 0000 0000 0
E: 0.033000 0003 0035 1300
E: 0.033000 0003 0000 1300
E: 0.033000 0000 0000 0
E: 0.044000 0003 0035 1400
E: 0.044000 0003 0000 1400
E: 0.044000 0000 0000 0
E: 0.055000 0003 0036 1100
E: 0.055000 0003 0001 1100
E: 0.055000 0000 0000 0
E: 0.066000 0003 0036 1200
E: 0.066000 0003 0001 1200
E: 0.066000 0000 0000 0
E: 0.300000 0003 0039 -1
E: 0.300000 0001 014a 0
E: 0.300000 0001 0145 0
E: 0.300000 0000 0000 0
)";

TEST(ConsoleTouchpad, OneFingerMovesThePointerByMillimetres) {
  const Result r = translate(pad_traits(), recording(kOneFingerSwipe));
  EXPECT_DOUBLE_EQ(r.dx, 10 * kPx);
  EXPECT_DOUBLE_EQ(r.dy, 5 * kPx);
  EXPECT_EQ(r.motions, 6);  // one a report that moved, none for the touch itself
  EXPECT_TRUE(r.buttons.empty());
  // The same recording on a pad without slots (the single-touch axes only).
  EXPECT_DOUBLE_EQ(translate(pad_traits(40, true, false), recording(kOneFingerSwipe)).dx, 10 * kPx);
}

TEST(ConsoleTouchpad, AMillimetreMovesAsFarWhateverThePadsResolution) {
  for (const int units : {12, 40, 94}) {
    Pad p;
    p.slot(0, 1).at(0, 500, 500).fingers(1).frame(0);
    p.at(0, 500 + 3 * units, 500 - 2 * units).frame(20);  // 3 mm right, 2 mm up
    p.slot(0, -1).fingers(0).frame(400);
    const Result r = translate(pad_traits(units), p.events());
    EXPECT_DOUBLE_EQ(r.dx, 3 * kPx) << units;
    EXPECT_DOUBLE_EQ(r.dy, -2 * kPx) << units;
  }
}

TEST(ConsoleTouchpad, AShortTouchThatHardlyMovesIsATap) {
  struct Case {
    const char* what;
    int fingers;
    uint32_t lifted_ms;
    int moved_units;  // 40 a millimetre
    std::vector<std::string> buttons;
  };
  const Case cases[] = {
      {"one finger", 1, 100, 20, {"left down", "left up"}},
      {"two fingers", 2, 120, 0, {"right down", "right up"}},
      {"three fingers", 3, 120, 0, {"middle down", "middle up"}},
      {"held too long", 1, 400, 0, {}},
      {"moved too far", 1, 100, 160, {}},
  };
  for (const Case& c : cases) {
    Pad p;
    for (int f = 0; f < c.fingers; ++f) p.slot(f, 10 + f).at(f, 1000 + 300 * f, 1000);
    p.fingers(c.fingers).frame(0);
    p.at(0, 1000 + c.moved_units, 1000).frame(30);
    for (int f = 0; f < c.fingers; ++f) p.slot(f, -1);
    p.fingers(0).frame(c.lifted_ms);
    EXPECT_EQ(translate(pad_traits(), p.events()).buttons, c.buttons) << c.what;
  }
}

TEST(ConsoleTouchpad, TwoFingersMoveNothingAndTheOneLeftMovesWithoutAJump) {
  Pad p;
  p.slot(0, 1).at(0, 1000, 1000).slot(1, 2).at(1, 2000, 1500).fingers(2).frame(0);
  p.at(0, 1200, 1000).at(1, 2200, 1500).frame(10);  // both slide: a scroll, not motion
  p.slot(0, -1).fingers(1).frame(20);                 // the first lifts
  p.at(1, 2240, 1500).frame(30);                      // the other goes on, 1 mm
  p.at(1, 2280, 1540).frame(40);                      // and 1 mm more each way
  p.slot(1, -1).fingers(0).frame(500);
  const Result r = translate(pad_traits(), p.events());
  EXPECT_DOUBLE_EQ(r.dx, 2 * kPx);
  EXPECT_DOUBLE_EQ(r.dy, 1 * kPx);
  EXPECT_TRUE(r.buttons.empty());
}

TEST(ConsoleTouchpad, ButtonsClickAndAClickpadClicksByItsFingers) {
  struct Case {
    const char* what;
    bool buttonpad;
    int fingers;
    uint16_t code;
    std::vector<std::string> buttons;
  };
  const Case cases[] = {
      {"a clickpad pressed by one finger", true, 1, BTN_LEFT, {"left down", "left up"}},
      {"a clickpad pressed by two fingers", true, 2, BTN_LEFT, {"right down", "right up"}},
      {"a pad's own right button", false, 1, BTN_RIGHT, {"right down", "right up"}},
      {"a pad's own left button, no finger on the pad", false, 0, BTN_LEFT, {"left down", "left up"}},
  };
  for (const Case& c : cases) {
    Pad p;
    for (int f = 0; f < c.fingers; ++f) p.slot(f, 10 + f).at(f, 1000 + 300 * f, 1000);
    p.fingers(c.fingers).frame(0);
    p.key(c.code, true).frame(20);
    // The fingers lift before the button comes up: the same button is let go.
    for (int f = 1; f < c.fingers; ++f) p.slot(f, -1);
    p.fingers(std::min(c.fingers, 1)).frame(40);
    p.key(c.code, false).frame(60);
    if (c.fingers > 0) p.slot(0, -1).fingers(0).frame(80);  // quick, but a click: no tap besides
    EXPECT_EQ(translate(pad_traits(40, c.buttonpad), p.events()).buttons, c.buttons) << c.what;
  }
}

TEST(ConsoleTouchpad, AfterDroppedEventsTheNextReportDoesNotJump) {
  TouchpadTranslator t(pad_traits());
  std::vector<InputEvent> out;
  Pad before;
  before.slot(0, 1).at(0, 1000, 1000).fingers(1).frame(0);
  for (const RawEvent& e : before.events()) t.feed(e, &out);
  t.reset();
  Pad after;
  after.at(0, 3000, 2000).frame(500);  // where the finger is after the events lost
  after.at(0, 3040, 2000).frame(510);
  for (const RawEvent& e : after.events()) t.feed(e, &out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_DOUBLE_EQ(out[0].x, kPx);
}

// Devices described to libevdev without a node, as their kernel drivers set them up.
class Device {
 public:
  Device() : dev_(libevdev_new()) {}
  ~Device() { libevdev_free(dev_); }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  Device& axis(unsigned code, int max, int resolution) {
    input_absinfo info{};
    info.maximum = max;
    info.resolution = resolution;
    libevdev_enable_event_code(dev_, EV_ABS, code, &info);
    return *this;
  }
  Device& key(unsigned code) {
    libevdev_enable_event_code(dev_, EV_KEY, code, nullptr);
    return *this;
  }
  Device& property(unsigned p) {
    libevdev_enable_property(dev_, p);
    return *this;
  }
  const libevdev* get() const { return dev_; }

 private:
  libevdev* dev_;
};

TEST(ConsoleTouchpad, WhatIsReadAsATouchpad) {
  Device clickpad;
  clickpad.axis(ABS_X, 4000, 42).axis(ABS_Y, 2400, 0).axis(ABS_MT_SLOT, 4, 0).axis(ABS_MT_POSITION_X, 4000, 42);
  clickpad.axis(ABS_MT_POSITION_Y, 2400, 0).key(BTN_LEFT).key(BTN_TOOL_FINGER).key(BTN_TOUCH);
  clickpad.property(INPUT_PROP_POINTER).property(INPUT_PROP_BUTTONPAD);
  TouchpadTraits t;
  ASSERT_TRUE(bevel::kit::touchpad_traits(clickpad.get(), &t));
  EXPECT_TRUE(t.multitouch);
  EXPECT_TRUE(t.buttonpad);
  EXPECT_EQ(t.units_x, 42);
  EXPECT_EQ(t.units_y, 42);  // the axis without a resolution takes the other's

  Device old_pad;  // no slots, no resolutions, buttons of its own
  old_pad.axis(ABS_X, 5000, 0).axis(ABS_Y, 4000, 0).key(BTN_LEFT).key(BTN_RIGHT).key(BTN_TOOL_FINGER).key(BTN_TOUCH);
  ASSERT_TRUE(bevel::kit::touchpad_traits(old_pad.get(), &t));
  EXPECT_FALSE(t.multitouch);
  EXPECT_FALSE(t.buttonpad);
  EXPECT_EQ(t.units_x, 50);  // 100 mm wide, taken
  EXPECT_EQ(t.units_y, 50);

  Device screen;  // a touchscreen: the finger is where it touches
  screen.axis(ABS_X, 4000, 10).axis(ABS_Y, 4000, 10).key(BTN_TOUCH).key(BTN_TOOL_FINGER).property(INPUT_PROP_DIRECT);
  EXPECT_FALSE(bevel::kit::touchpad_traits(screen.get(), &t));
  Device tablet;  // a pen tablet that also takes fingers
  tablet.axis(ABS_X, 4000, 10).axis(ABS_Y, 4000, 10).key(BTN_TOUCH).key(BTN_TOOL_FINGER).key(BTN_TOOL_PEN);
  EXPECT_FALSE(bevel::kit::touchpad_traits(tablet.get(), &t));
  Device mouse;
  libevdev_enable_event_code(const_cast<libevdev*>(mouse.get()), EV_REL, REL_X, nullptr);
  mouse.key(BTN_LEFT);
  EXPECT_FALSE(bevel::kit::touchpad_traits(mouse.get(), &t));
}

}  // namespace
