// SDL keyboard input as kit key codes: the sdl driver's key table.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace bevel::kit {

// The kit code of a key that SDL reports as a key press: Esc, Enter, Backspace, Tab,
// Ctrl+letter (1-26), and the extended keys (0x100 + PC scan code). -1 for a key
// whose character arrives as text input instead, or that has no code.
int sdl_key_code(SDL_Keycode sym, uint16_t mod);

// M_SHIFT | M_CTRL | M_ALT of an SDL modifier state.
int sdl_shift_state(uint16_t mod);

// The character codes of a UTF-8 text input, in the PC code page: printable ASCII,
// and the Latin-1 characters that the code page holds. Others are dropped.
std::vector<int> sdl_text_keys(const char* utf8);

}  // namespace bevel::kit
