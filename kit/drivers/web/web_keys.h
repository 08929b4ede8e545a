// Browser keyboard input as kit key codes: the web driver's key table.
#pragma once

#include <string_view>

namespace bevel::kit {

// Modifier bits of a browser key event as the page passes them.
constexpr int kWebShift = 1, kWebCtrl = 2, kWebAlt = 4;

// The kit code of a key press that a browser names by `key` (KeyboardEvent.key:
// "Escape", "ArrowUp", "F5", "a", "é", ...) with the modifiers `mods`: Esc, Enter,
// Backspace, Tab, Ctrl+letter (1-26), the extended keys (0x100 + PC scan code),
// and the characters the PC code page holds. -1 for a key with no code (Shift
// alone, a character outside the code page, ...).
int web_key_code(std::string_view key, int mods);

// M_SHIFT | M_CTRL | M_ALT of the page's modifier bits.
int web_shift_state(int mods);

}  // namespace bevel::kit
