// Characters as the PC code page the kit's key codes and fonts use.
#pragma once

#include <cstdint>

namespace bevel::kit {

// The code page position of a Unicode character: printable ASCII as it stands, and
// the Latin-1 letters and signs that the code page holds. 0 for any other.
int pc_code_of(uint32_t unicode);

// The code page positions of the characters of a UTF-8 text, in order; characters
// the code page lacks (and stray bytes) are dropped. Returns how many were stored
// (at most `max`).
int pc_codes_of_utf8(const char* utf8, int* out, int max);

}  // namespace bevel::kit
