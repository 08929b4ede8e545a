// Unicode characters to PC code page positions, for the drivers' text input.
#include "common/pc_charset.h"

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

}  // namespace

int pc_code_of(uint32_t unicode) {
  if (unicode >= 0x20 && unicode < 0x7F) return int(unicode);
  if (unicode >= 0xA0 && unicode <= 0xFF) return kLatin1ToPc[unicode - 0xA0];
  return 0;
}

int pc_codes_of_utf8(const char* utf8, int* out, int max) {
  int n = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  while (*s && n < max) {
    uint32_t code = 0;
    if (*s < 0x80) {
      code = *s++;
    } else if ((s[0] & 0xE0) == 0xC0 && (s[1] & 0xC0) == 0x80) {
      code = uint32_t(s[0] & 0x1F) << 6 | (s[1] & 0x3F);
      s += 2;
    } else {
      // Longer sequences (and stray bytes) name nothing the code page holds.
      ++s;
      while ((*s & 0xC0) == 0x80) ++s;
      continue;
    }
    if (const int pc = pc_code_of(code)) out[n++] = pc;
  }
  return n;
}

}  // namespace bevel::kit
