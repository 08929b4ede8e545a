// The vnc driver's key table: viewers' keysyms as kit key codes.
#include <gtest/gtest.h>

#include "bevel/kit.h"
#include "kit/drivers/vnc/vnc_keys.h"

namespace {

using bevel::kit::vnc_key_code;
using bevel::kit::vnc_modifier_key;

TEST(VncKeys, KeysymsBecomeKitCodes) {
  struct Row {
    uint32_t keysym;
    int held;
    int key;
  };
  const Row rows[] = {
      {'a', 0, 'a'},
      {'A', M_SHIFT, 'A'},
      {' ', 0, ' '},
      {'~', 0, '~'},
      {0xFF1B, 0, KEY_ESC},
      {0xFF0D, 0, KEY_ENTER},
      {0xFF8D, 0, KEY_ENTER},  // keypad Enter
      {0xFF08, 0, KEY_BACKSPACE},
      {0xFF09, 0, KEY_TAB},
      {0xFFBE, 0, KEY_F1},
      {0xFFC9, 0, KEY_F12},
      {0xFF52, 0, KEY_UP},
      {0xFF97, 0, KEY_UP},  // keypad Up (Num Lock off)
      {0xFF55, 0, KEY_PGUP},
      {0xFFFF, 0, KEY_DELETE},
      {0xFFB7, 0, '7'},  // keypad 7 (Num Lock on)
      {0xFFAB, 0, '+'},
      {'c', M_CTRL, 3},
      {'C', M_CTRL | M_SHIFT, 3},
      {'1', M_CTRL, '1'},
      {0xE9, 0, 0x82},       // é, Latin-1 keysym, in the PC code page
      {0x10000E9, 0, 0x82},  // é as a Unicode keysym
      {0x10003A9, 0, -1},    // Ω: a character beyond Latin-1 has no key code
      {0x1002603, 0, -1},    // a snowman: no code
      {0xFFE1, 0, -1},       // Shift alone
      {0xFE03, 0, -1},       // AltGr
  };
  for (const Row& r : rows) {
    EXPECT_EQ(vnc_key_code(r.keysym, r.held), r.key) << std::hex << "keysym 0x" << r.keysym;
  }
}

TEST(VncKeys, ModifiersAreHeldPerViewer) {
  int held = 0;
  EXPECT_TRUE(vnc_modifier_key(0xFFE1, true, &held));  // Shift_L
  EXPECT_TRUE(vnc_modifier_key(0xFFE4, true, &held));  // Control_R
  EXPECT_TRUE(vnc_modifier_key(0xFFE9, true, &held));  // Alt_L
  EXPECT_EQ(held, M_SHIFT | M_CTRL | M_ALT);
  EXPECT_TRUE(vnc_modifier_key(0xFFE4, false, &held));
  EXPECT_EQ(held, M_SHIFT | M_ALT);
  EXPECT_FALSE(vnc_modifier_key('a', true, &held));
  EXPECT_EQ(held, M_SHIFT | M_ALT);
}

}  // namespace
