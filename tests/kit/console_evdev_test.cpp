// The console driver's evdev devices without a device: frames of kernel events into
// the driver's records, for each kind of device a board without udevd has.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/drivers/console/console_evdev.h"

namespace {

using bevel::kit::evdev_traits;
using bevel::kit::EvdevTraits;
using bevel::kit::EvdevTranslator;
using bevel::kit::InputEvent;
using bevel::kit::RawEvent;

// A record as a word: "rel 3,-2", "abs 320,240", "button 272 down", "key 30 up".
std::string word(const InputEvent& e) {
  // int() cuts a fraction toward zero, so the words compare whole pixels: 639.98 reads "abs 639".
  // Buttons show the kernel's number, such as 272 for BTN_LEFT (0x110).
  switch (e.kind) {
    case InputEvent::Kind::relative: return "rel " + std::to_string(int(e.x)) + "," + std::to_string(int(e.y));
    case InputEvent::Kind::absolute: return "abs " + std::to_string(int(e.x)) + "," + std::to_string(int(e.y));
    case InputEvent::Kind::button: return "button " + std::to_string(e.button) + (e.down ? " down" : " up");
    case InputEvent::Kind::key: return "key " + std::to_string(e.key) + (e.down ? " down" : " up");
  }
  // No expected list contains "?", so a record of some other kind fails the test that gets it.
  return "?";
}

constexpr RawEvent kSyn = {EV_SYN, SYN_REPORT, 0, 0};

// One translator takes the whole list, so an axis left out of a later frame keeps its value. The
// screen size is set before the first event because the expected "abs" words are scaled to it.
std::vector<std::string> translate(const EvdevTraits& traits, const std::vector<RawEvent>& events) {
  EvdevTranslator t(traits);
  t.set_screen(640, 480);
  std::vector<InputEvent> out;
  for (const RawEvent& e : events) t.feed(e, &out);
  std::vector<std::string> words;
  for (const InputEvent& e : out) words.push_back(word(e));
  return words;
}

EvdevTraits mouse() {
  EvdevTraits t;
  t.relative = t.pointer = true;
  return t;
}

// An absolute device over 0..32767 (a virtual machine's tablet), a touchscreen, a pen.
EvdevTraits absolute(bool touch, bool pen) {
  // min_x and min_y keep their defaults, which the expected pixels take as 0: 8192 becomes 8192 *
  // 640 / 32768 = 160 across and 8192 * 480 / 32768 = 120 down.
  EvdevTraits t;
  t.absolute = t.pointer = true;
  t.touch = touch, t.pen = pen;
  t.max_x = t.max_y = 32767;
  return t;
}

// The REL_X steps add up, 3 + 1 = 4, and the motion comes before the press of the same frame.
// Neither BTN_SIDE nor the empty last frame gives a record.
TEST(ConsoleEvdev, AMouseFrameIsOneMotionThenItsButtons) {
  EXPECT_EQ(translate(mouse(), {{EV_REL, REL_X, 3, 0}, {EV_REL, REL_Y, -2, 0}, {EV_REL, REL_X, 1, 0},
                                {EV_KEY, BTN_LEFT, 1, 0}, kSyn, {EV_KEY, BTN_RIGHT, 1, 0}, kSyn,
                                {EV_KEY, BTN_RIGHT, 0, 0}, {EV_KEY, BTN_SIDE, 1, 0}, kSyn, kSyn}),
            (std::vector<std::string>{"rel 4,-2", "button 272 down", "button 273 down", "button 273 up"}));
}

// The second frame sends X alone and keeps row 240. Its value gives 32767 * 640 / 32768 = 639.98,
// still on the screen.
TEST(ConsoleEvdev, AbsolutePositionsScaleToTheScreenAsLibinputScalesThem) {
  // 16384 of 0..32767 is the middle: pixel 320 of 640; the last value is the last pixel.
  EXPECT_EQ(translate(absolute(false, false), {{EV_ABS, ABS_X, 16384, 0}, {EV_ABS, ABS_Y, 16384, 0}, kSyn,
                                               {EV_ABS, ABS_X, 32767, 0}, kSyn, {EV_KEY, BTN_LEFT, 1, 0}, kSyn}),
            (std::vector<std::string>{"abs 320,240", "abs 639,240", "button 272 down"}));
  // An axis that does not start at 0.
  EvdevTraits t = absolute(false, false);
  // 100..739 holds 640 values, one a pixel, so 420 lands on 420 - 100 = 320.
  t.min_x = 100, t.max_x = 739;
  EXPECT_EQ(translate(t, {{EV_ABS, ABS_X, 100, 0}, kSyn, {EV_ABS, ABS_X, 420, 0}, kSyn}),
            (std::vector<std::string>{"abs 0,0", "abs 320,0"}));
}

// The position goes out ahead of the press, so that the click lands under the finger and not where
// the pointer was before.
TEST(ConsoleEvdev, ATouchscreenPressesWhereItIsTouchedAndMovesOnlyWhileTouched) {
  EXPECT_EQ(translate(absolute(true, false),
                      {{EV_ABS, ABS_X, 8192, 0}, {EV_ABS, ABS_Y, 8192, 0}, {EV_KEY, BTN_TOUCH, 1, 0}, kSyn,
                       {EV_ABS, ABS_X, 16384, 0}, kSyn, {EV_KEY, BTN_TOUCH, 0, 0}, kSyn,
                       // A position with no finger on the screen moves nothing.
                       {EV_ABS, ABS_X, 0, 0}, kSyn}),
            (std::vector<std::string>{"abs 160,120", "button 272 down", "abs 320,120", "button 272 up"}));
}

// Unlike a finger, a pen moves the pointer before its tip touches: the first frame has no
// BTN_TOUCH and still gives "abs 320,0".
TEST(ConsoleEvdev, APenTipIsTheLeftButtonAndItsStylusButtonsRightAndMiddle) {
  EXPECT_EQ(translate(absolute(false, true),
                      {{EV_KEY, BTN_TOOL_PEN, 1, 0}, {EV_ABS, ABS_X, 16384, 0}, kSyn, {EV_KEY, BTN_TOUCH, 1, 0}, kSyn,
                       {EV_KEY, BTN_TOUCH, 0, 0}, {EV_KEY, BTN_STYLUS, 1, 0}, kSyn, {EV_KEY, BTN_STYLUS2, 1, 0}, kSyn}),
            (std::vector<std::string>{"abs 320,0", "button 272 down", "button 272 up", "button 273 down",
                                      "button 274 down"}));
  // BTN_TOUCH on a device that is neither touchscreen nor pen is no press.
  EXPECT_TRUE(translate(absolute(false, false), {{EV_KEY, BTN_TOUCH, 1, 0}, kSyn}).empty());
}

// Positions belong to the slot named last. Slot 1's X of 0 gives no record, and slot 0 must be
// named again before 8192 moves the pointer to 160.
TEST(ConsoleEvdev, MultiTouchOnlyDevicesFollowTheFirstSlot) {
  EvdevTraits t = absolute(true, false);
  t.multitouch_only = true;
  EXPECT_EQ(translate(t, {{EV_ABS, ABS_MT_SLOT, 0, 0}, {EV_ABS, ABS_MT_POSITION_X, 16384, 0},
                          {EV_ABS, ABS_MT_POSITION_Y, 16384, 0}, {EV_KEY, BTN_TOUCH, 1, 0}, kSyn,
                          {EV_ABS, ABS_MT_SLOT, 1, 0}, {EV_ABS, ABS_MT_POSITION_X, 0, 0}, kSyn,
                          {EV_ABS, ABS_MT_SLOT, 0, 0}, {EV_ABS, ABS_MT_POSITION_X, 8192, 0}, kSyn}),
            (std::vector<std::string>{"abs 320,240", "button 272 down", "abs 160,240"}));
}

// A device as the kernel describes it: its event codes, and whether it is direct.
struct Device {
  const char* what;
  std::set<std::pair<unsigned, unsigned>> codes;
  bool direct;
  // What it must be taken for.
  bool pointer, touch, pen, keyboard;
};

// The callback holds d by reference, so it may be called only while d lives; the tablet test
// passes a temporary that ends with its statement. The expected flags in d are not read here.
EvdevTraits traits_of(const Device& d) {
  return evdev_traits([&d](unsigned type, unsigned code) { return d.codes.contains({type, code}); }, d.direct);
}

// BTN_TOUCH alone does not decide. With BTN_LEFT beside it the qemu 10 tablet is a plain pointer,
// with BTN_TOOL_PEN a device is a pen, and with BTN_TOOL_FINGER but no pen it is a touchpad, which
// is not taken as a pointer here.
TEST(ConsoleEvdev, DevicesAreTakenForWhatUdevWouldCallThem) {
  const std::pair<unsigned, unsigned> x{EV_ABS, ABS_X}, y{EV_ABS, ABS_Y}, left{EV_KEY, BTN_LEFT},
      right{EV_KEY, BTN_RIGHT}, middle{EV_KEY, BTN_MIDDLE}, touch{EV_KEY, BTN_TOUCH};
  // Rows are filled by position: name, codes, direct, then the expected pointer, touch, pen and
  // keyboard.
  const Device devices[] = {
      {"mouse", {{EV_REL, REL_X}, {EV_REL, REL_Y}, left, right}, false, true, false, false, false},
      {"qemu 7 tablet", {x, y, left, right, middle, {EV_REL, REL_WHEEL}}, false, true, false, false, false},
      // qemu 10: the same tablet names BTN_TOUCH too, and is no touchscreen.
      {"qemu 10 tablet", {x, y, left, right, middle, touch, {EV_KEY, BTN_SIDE}, {EV_REL, REL_WHEEL}}, false,
       true, false, false, false},
      {"touchscreen", {x, y, touch, {EV_ABS, ABS_MT_POSITION_X}, {EV_ABS, ABS_MT_POSITION_Y}}, true, true, true,
       false, false},
      {"touchscreen without the direct property", {x, y, touch}, false, true, true, false, false},
      {"pen", {x, y, touch, {EV_KEY, BTN_TOOL_PEN}, {EV_KEY, BTN_STYLUS}}, false, true, false, true, false},
      {"pen with a pad's finger tool", {x, y, touch, {EV_KEY, BTN_TOOL_PEN}, {EV_KEY, BTN_TOOL_FINGER}}, false, true,
       false, true, false},
      {"touchpad", {x, y, touch, left, {EV_KEY, BTN_TOOL_FINGER}}, false, false, false, false, false},
      {"keyboard", {{EV_KEY, KEY_A}, {EV_KEY, KEY_Z}, {EV_KEY, KEY_ENTER}}, false, false, false, false, true},
      {"joystick", {x, y, {EV_KEY, BTN_TRIGGER}}, false, false, false, false, false},
      {"power button", {{EV_KEY, KEY_POWER}}, false, false, false, false, false},
  };
  for (const Device& d : devices) {
    const EvdevTraits t = traits_of(d);
    EXPECT_EQ(t.pointer, d.pointer) << d.what;
    EXPECT_EQ(t.touch, d.touch) << d.what;
    EXPECT_EQ(t.pen, d.pen) << d.what;
    EXPECT_EQ(t.keyboard, d.keyboard) << d.what;
  }
}

TEST(ConsoleEvdev, ATabletThatAlsoNamesTouchFollowsWithoutATouch) {
  // qemu 10's virtio tablet: the pointer goes where it is moved, and its clicks press there.
  EvdevTraits t = traits_of({"qemu 10 tablet",
                             {{EV_ABS, ABS_X}, {EV_ABS, ABS_Y}, {EV_KEY, BTN_LEFT}, {EV_KEY, BTN_TOUCH}},
                             false, true, false, false, false});
  // The codes say nothing of the axes' ranges, so the test sets them. With touch false, the first
  // frame moves the pointer although nothing is pressed.
  t.max_x = t.max_y = 32767;
  EXPECT_EQ(translate(t, {{EV_ABS, ABS_X, 8192, 0}, {EV_ABS, ABS_Y, 8192, 0}, kSyn, {EV_KEY, BTN_LEFT, 1, 0}, kSyn,
                          {EV_ABS, ABS_X, 16384, 0}, kSyn, {EV_KEY, BTN_LEFT, 0, 0}, kSyn}),
            (std::vector<std::string>{"abs 160,120", "button 272 down", "abs 320,120", "button 272 up"}));
}

// Value 2 is the kernel's repeat and is dropped. A code's size does not tell keys from buttons:
// KEY_OK (352) gives a record, while the higher BTN_TRIGGER_HAPPY1 (704) is a button and gives
// none.
TEST(ConsoleEvdev, KeysComeOnceEachWayWithoutTheKernelsRepeats) {
  EvdevTraits t;
  t.keyboard = true;
  EXPECT_EQ(translate(t, {{EV_MSC, MSC_SCAN, 30, 0}, {EV_KEY, KEY_A, 1, 0}, kSyn, {EV_KEY, KEY_A, 2, 0}, kSyn,
                          {EV_KEY, KEY_A, 0, 0}, {EV_KEY, KEY_LEFTSHIFT, 1, 0}, kSyn, {EV_KEY, KEY_OK, 1, 0}, kSyn,
                          {EV_KEY, BTN_TRIGGER_HAPPY1, 1, 0}, kSyn}),
            (std::vector<std::string>{"key 30 down", "key 30 up", "key 42 down", "key 352 down"}));
}

// The motion of 5 and the press still wait for their kSyn when the reset comes. Had they outlived
// it, the next frame would give "rel 5,1" and a press.
TEST(ConsoleEvdev, AResetForgetsTheFrameUnderWay) {
  EvdevTranslator t(mouse());
  std::vector<InputEvent> out;
  t.feed({EV_REL, REL_X, 5, 0}, &out);
  t.feed({EV_KEY, BTN_LEFT, 1, 0}, &out);
  t.reset();
  t.feed({EV_REL, REL_Y, 1, 0}, &out);
  t.feed(kSyn, &out);
  // This must stop the test on a wrong count, since out[0] is read next.
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(word(out[0]), "rel 0,1");
}

}  // namespace
