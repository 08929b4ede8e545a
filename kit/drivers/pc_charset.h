// Characters as the kit's character codes: the PC code page the built-in fonts use.
// Shared by the drivers whose input arrives as Unicode text (sdl, console).
#pragma once

#include <cstdint>

namespace bevel::kit {

// The code page position of a Unicode character: printable ASCII as it is, the
// Latin-1 letters and signs the code page holds; -1 for anything else (control
// characters included).
int unicode_to_pc(uint32_t code);

}  // namespace bevel::kit
