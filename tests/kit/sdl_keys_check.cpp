// The sdl driver's key table without a display: SDL key presses and UTF-8 text input
// turned into the kit's key codes.
#include "kit/drivers/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bevel/kit.h"

namespace {

using bevel::kit::sdl_key_code;
using bevel::kit::sdl_shift_state;
using bevel::kit::sdl_text_keys;

struct KeyCase {
  SDL_Keycode sym;
  uint16_t mod;
  int code;
};

TEST(SdlKeys, PressesGiveTheKitCodes) {
  const KeyCase cases[] = {
      {SDLK_ESCAPE, 0, KEY_ESC},           {SDLK_RETURN, 0, KEY_ENTER},
      {SDLK_KP_ENTER, 0, KEY_ENTER},       {SDLK_BACKSPACE, 0, KEY_BACKSPACE},
      {SDLK_TAB, 0, KEY_TAB},              {SDLK_F1, 0, KEY_F1},
      {SDLK_F10, 0, KEY_F10},              {SDLK_F11, 0, KEY_F11},
      {SDLK_F12, KMOD_SHIFT, KEY_F12},     {SDLK_UP, 0, KEY_UP},
      {SDLK_PAGEDOWN, 0, KEY_PGDN},        {SDLK_DELETE, 0, KEY_DELETE},
      {SDLK_KP_7, 0, KEY_HOME},            {SDLK_KP_3, 0, KEY_PGDN},
      {SDLK_KP_7, KMOD_NUM, -1},           // with Num Lock the digit comes as text
      {SDLK_c, KMOD_LCTRL, 3},             {SDLK_z, KMOD_RCTRL, 26},
      {SDLK_a, 0, -1},                     // letters arrive as text input
      {SDLK_LSHIFT, KMOD_LSHIFT, -1},      // a modifier alone has no code
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(sdl_key_code(c.sym, c.mod), c.code) << "SDL key " << c.sym << " with modifiers " << c.mod;
  }
}

TEST(SdlKeys, ShiftState) {
  EXPECT_EQ(sdl_shift_state(0), 0);
  EXPECT_EQ(sdl_shift_state(KMOD_RSHIFT | KMOD_LALT), M_SHIFT | M_ALT);
  EXPECT_EQ(sdl_shift_state(KMOD_LCTRL), M_CTRL);
}

struct TextCase {
  const char* utf8;
  std::vector<int> keys;
};

TEST(SdlKeys, TextInputInThePcCodePage) {
  const TextCase cases[] = {
      {"a", {97}},
      {"A~ ", {65, 126, 32}},
      {"\xC3\xA9", {130}},               // e acute
      {"\xC3\xBC", {129}},               // u diaeresis
      {"\xC3\x9F\xC2\xB0", {225, 248}},  // sharp s, degree sign
      {"\xC3\x83", {}},                  // A tilde: not in the code page
      {"\xE2\x82\xAC", {}},              // the euro sign: a three-byte sequence
      {"\x7F\x01", {}},                  // control bytes are no text
      {"\xC3", {}},                      // a sequence cut short
      {"x\xA9y", {120, 121}},            // a stray continuation byte
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(sdl_text_keys(c.utf8), c.keys) << "text \"" << c.utf8 << "\"";
  }
}

}  // namespace
