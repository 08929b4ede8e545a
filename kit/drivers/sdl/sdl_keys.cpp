// The sdl driver's key table.
#include "kit/drivers/sdl/sdl_keys.h"

#include <cstring>

#include "bevel/kit.h"
#include "common/pc_charset.h"

namespace bevel::kit {
namespace {

// Turns SDL key presses, modifier states and typed text into the kit's integer key codes, keeping
// nothing between calls. A press is tried against the fixed keys first, then the keypad's
// navigation keys when Num Lock is off, then Ctrl with a letter. What is left gives -1: its
// character, if it has one, comes as text input and goes through the shared PC charset conversion
// instead.
int keypad_without_numlock(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_KP_7: return KEY_HOME;
    case SDLK_KP_8: return KEY_UP;
    case SDLK_KP_9: return KEY_PGUP;
    case SDLK_KP_4: return KEY_LEFT;
    case SDLK_KP_6: return KEY_RIGHT;
    case SDLK_KP_1: return KEY_END;
    case SDLK_KP_2: return KEY_DOWN;
    case SDLK_KP_3: return KEY_PGDN;
    case SDLK_KP_0: return KEY_INSERT;
    case SDLK_KP_PERIOD: return KEY_DELETE;
    default: return -1;
  }
}

}  // namespace

int sdl_key_code(SDL_Keycode sym, uint16_t mod) {
  switch (sym) {
    case SDLK_ESCAPE: return KEY_ESC;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KEY_ENTER;
    case SDLK_BACKSPACE: return KEY_BACKSPACE;
    case SDLK_TAB: return KEY_TAB;
    case SDLK_F1: return KEY_F1;
    case SDLK_F2: return KEY_F2;
    case SDLK_F3: return KEY_F3;
    case SDLK_F4: return KEY_F4;
    case SDLK_F5: return KEY_F5;
    case SDLK_F6: return KEY_F6;
    case SDLK_F7: return KEY_F7;
    case SDLK_F8: return KEY_F8;
    case SDLK_F9: return KEY_F9;
    case SDLK_F10: return KEY_F10;
    case SDLK_F11: return KEY_F11;
    case SDLK_F12: return KEY_F12;
    case SDLK_HOME: return KEY_HOME;
    case SDLK_END: return KEY_END;
    case SDLK_PAGEUP: return KEY_PGUP;
    case SDLK_PAGEDOWN: return KEY_PGDN;
    case SDLK_UP: return KEY_UP;
    case SDLK_DOWN: return KEY_DOWN;
    case SDLK_LEFT: return KEY_LEFT;
    case SDLK_RIGHT: return KEY_RIGHT;
    case SDLK_INSERT: return KEY_INSERT;
    case SDLK_DELETE: return KEY_DELETE;
    default: break;
  }
  // With Num Lock on, keypad digits skip this and end at -1, so that a digit arriving as text is
  // not also reported as a key.
  if (!(mod & KMOD_NUM)) {
    const int key = keypad_without_numlock(sym);
    if (key >= 0) return key;
  }
  // With Ctrl held, no text input arrives: the letter becomes its control code.
  if ((mod & KMOD_CTRL) && sym >= SDLK_a && sym <= SDLK_z) return int(sym - SDLK_a) + 1;
  return -1;
}

int sdl_shift_state(uint16_t mod) {
  return (mod & KMOD_SHIFT ? M_SHIFT : 0) | (mod & KMOD_CTRL ? M_CTRL : 0) | (mod & KMOD_ALT ? M_ALT : 0);
}

std::vector<int> sdl_text_keys(const char* utf8) {
  // Never more characters than bytes.
  std::vector<int> keys(std::strlen(utf8));
  // The count of codes written becomes the size, cutting off slots that multi-byte characters left
  // unused: "é" reserves two slots for its two bytes but is one character.
  keys.resize(size_t(pc_codes_of_utf8(utf8, keys.data(), int(keys.size()))));
  return keys;
}

}  // namespace bevel::kit
