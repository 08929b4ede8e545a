// The sdl driver's key table.
#include "kit/drivers/sdl_keys.h"

#include "bevel/kit.h"

namespace bevel::kit {
namespace {

// PC code page positions of U+00A0..U+00FF; 0 where the code page has none.
constexpr uint8_t kLatin1ToPc[96] = {
    0xFF, 0xAD, 0x9B, 0x9C, 0,    0x9D, 0,    0,    0,    0,    0xA6, 0xAE, 0xAA, 0,    0,    0,     // A0
    0xF8, 0xF1, 0xFD, 0,    0,    0xE6, 0,    0xFA, 0,    0,    0xA7, 0xAF, 0xAC, 0xAB, 0,    0xA8,  // B0
    0,    0,    0,    0,    0x8E, 0x8F, 0x92, 0x80, 0,    0x90, 0,    0,    0,    0,    0,    0,     // C0
    0,    0xA5, 0,    0,    0,    0,    0x99, 0,    0,    0,    0,    0,    0x9A, 0,    0,    0xE1,  // D0
    0x85, 0xA0, 0x83, 0,    0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,  // E0
    0,    0xA4, 0x95, 0xA2, 0x93, 0,    0x94, 0xF6, 0,    0x97, 0xA3, 0x96, 0x81, 0,    0,    0x98,  // F0
};

// Gives the navigation key that shares a keypad key, or -1 for other keys, keypad 5 included;
// sdl_key_code asks only with Num Lock off.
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

// The fixed keys return before the modifiers are looked at, so F1 and Shift+F1 give the same code
// and only sdl_shift_state tells them apart. Keypad Enter counts as Enter whatever Num Lock says.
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
  // With Num Lock on, keypad digits fall through to -1 and come as text; translating them here too
  // would count one press twice.
  if (!(mod & KMOD_NUM)) {
    const int key = keypad_without_numlock(sym);
    if (key >= 0) return key;
  }
  // With Ctrl held, no text input arrives: the letter becomes its control code.
  if ((mod & KMOD_CTRL) && sym >= SDLK_a && sym <= SDLK_z) return int(sym - SDLK_a) + 1;
  return -1;
}

// Either the left or the right key of a pair sets the bit, as SDL's masks cover both; other
// modifiers, Num Lock among them, are left out.
int sdl_shift_state(uint16_t mod) {
  return (mod & KMOD_SHIFT ? M_SHIFT : 0) | (mod & KMOD_CTRL ? M_CTRL : 0) | (mod & KMOD_ALT ? M_ALT : 0);
}

std::vector<int> sdl_text_keys(const char* utf8) {
  std::vector<int> keys;
  // Read as unsigned: where char is signed, a lead byte such as 0xC3 would be negative and pass
  // the ASCII test below.
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  while (*s) {
    if (*s < 0x80) {
      // Control characters and DEL are dropped here; keys such as Enter and Backspace get their
      // codes from sdl_key_code.
      if (*s >= 0x20 && *s < 0x7F) keys.push_back(*s);
      ++s;
    } else if ((s[0] & 0xE0) == 0xC0 && (s[1] & 0xC0) == 0x80) {
      // Joins five bits of the lead byte with six of the next: "é" comes as C3 A9, so 0x03 << 6 |
      // 0x29 gives 0xE9.
      const int code = (s[0] & 0x1F) << 6 | (s[1] & 0x3F);
      if (code >= 0xA0 && kLatin1ToPc[code - 0xA0]) keys.push_back(kLatin1ToPc[code - 0xA0]);
      s += 2;
    } else {
      // Longer sequences (and stray bytes) name nothing the code page holds.
      ++s;
      while ((*s & 0xC0) == 0x80) ++s;
    }
  }
  return keys;
}

}  // namespace bevel::kit
