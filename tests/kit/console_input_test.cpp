// The console driver's count of pointing devices before any device is opened: sysfs
// capability bitmasks of real kinds of devices.
#include <gtest/gtest.h>

#include "kit/drivers/console/console_input.h"

namespace {

using bevel::kit::looks_like_pointer;

TEST(ConsoleInput, PointingDevicesAreToldFromTheirCapabilities) {
  struct Row {
    const char* what;
    const char* rel;
    const char* abs;
    const char* key;
    bool pointer;
  };
  // sysfs prints longs, the most significant first: BTN_LEFT (0x110) is bit 16 of the
  // fifth word from the right, BTN_TOUCH (0x14a) bit 10 and BTN_TOOL_PEN (0x140) bit 0
  // of the sixth.
  const Row rows[] = {
      {"a wheel mouse", "1943", "0", "1f0000 0 0 0 0", true},
      {"qemu's virtio tablet", "0", "3", "70000 0 0 0 0", true},
      {"a touchscreen", "0", "260800000000003", "400 0 0 0 0 0", true},
      {"a pen tablet", "0", "1000003", "1c03 0 0 0 0 0", true},
      {"a keyboard", "0", "0", "1000000000007 ff9f207ac14057ff febeffdfffefffff fffffffffffffffe", false},
      {"a joystick", "0", "3", "ffff00000000 0 0 0 0", false},
      {"a power button", "0", "0", "10000000000000 0", false},
      {"relative axes without a button", "3", "0", "0", false},
      {"nothing read", "", "", "", false},
  };
  for (const Row& r : rows) EXPECT_EQ(looks_like_pointer(r.rel, r.abs, r.key), r.pointer) << r.what;
}

}  // namespace
