// RFB key symbols (the X11 keysym numbers a VNC viewer sends) as kit key codes: the
// vnc driver's key table.
#pragma once

#include <cstdint>

namespace bevel::kit {

// Modifier keys held, as M_SHIFT | M_CTRL | M_ALT bits, kept per viewer: a key event
// that presses or releases a modifier updates `held` and gives true.
bool vnc_modifier_key(uint32_t keysym, bool down, int* held);

// The kit code of a key pressed with the modifiers `held`: Esc, Enter, Backspace, Tab,
// Ctrl+letter (1-26), the extended keys (0x100 + PC scan code), and characters in the
// PC code page (ASCII, the Latin-1 letters and signs it holds, Unicode keysyms).
// -1 for a key that has no code.
int vnc_key_code(uint32_t keysym, int held);

}  // namespace bevel::kit
