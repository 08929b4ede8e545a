// The web driver's key table, natively: browser key names (KeyboardEvent.key) and
// modifiers turned into the kit's key codes.
#include "kit/drivers/web/web_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "bevel/kit.h"

namespace {

using bevel::kit::kWebAlt;
using bevel::kit::kWebCtrl;
using bevel::kit::kWebShift;
using bevel::kit::web_key_code;
using bevel::kit::web_shift_state;

// One row of the table: mods holds the web driver's own kWeb bits, not the kit's M_ bits, and code
// is -1 where the key must give no key code.
struct KeyCase {
  const char* key;
  int mods;
  int code;
};

TEST(WebKeys, KeyNamesGiveTheKitCodes) {
  // Ctrl turns a letter into its place in the alphabet whatever its case, so "c" gives 3 and "Z"
  // with Shift gives 26, while Home keeps its code under Ctrl. "é" and "ab" are both two bytes in
  // UTF-8, yet only the first is one character, so a byte count cannot tell text from a name.
  const KeyCase cases[] = {
      {"Escape", 0, KEY_ESC},          {"Enter", 0, KEY_ENTER},        {"Backspace", 0, KEY_BACKSPACE},
      {"Tab", kWebShift, KEY_TAB},     {"F1", 0, KEY_F1},              {"F10", 0, KEY_F10},
      {"F12", 0, KEY_F12},             {"ArrowUp", 0, KEY_UP},         {"ArrowRight", 0, KEY_RIGHT},
      {"PageDown", 0, KEY_PGDN},       {"Home", kWebCtrl, KEY_HOME},   {"Delete", 0, KEY_DELETE},
      {"a", 0, 'a'},                   {"Q", kWebShift, 'Q'},          {" ", 0, ' '},
      {"~", kWebShift, '~'},           {"c", kWebCtrl, 3},             {"Z", kWebCtrl | kWebShift, 26},
      {"é", 0, 0x82},                  {"ü", 0, 0x81},                 {"£", 0, 0x9C},
      {"€", 0, -1},                    // not in the code page
      {"Shift", kWebShift, -1},        {"Dead", 0, -1},                {"Unidentified", 0, -1},
      {"", 0, -1},                     {"ab", 0, -1},                  // no single character
      {"F13", 0, -1},                  {"\x7f", 0, -1},                // no code for these
  };
  for (const KeyCase& c : cases) {
    // EXPECT rather than ASSERT, so one wrong row does not hide those after it.
    EXPECT_EQ(web_key_code(c.key, c.mods), c.code) << "key \"" << c.key << "\" with modifiers " << c.mods;
  }
}

TEST(WebKeys, ModifiersBecomeTheShiftState) {
  EXPECT_EQ(web_shift_state(0), 0);
  EXPECT_EQ(web_shift_state(kWebShift), M_SHIFT);
  // Exact equality also catches a stray M_SHIFT when Shift is not held.
  EXPECT_EQ(web_shift_state(kWebCtrl | kWebAlt), M_CTRL | M_ALT);
  EXPECT_EQ(web_shift_state(kWebShift | kWebCtrl | kWebAlt), M_SHIFT | M_CTRL | M_ALT);
}

}  // namespace
