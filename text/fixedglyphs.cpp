// The glyph pointers of a run of byte codes, the text layer's step before every run of
// fixed-width cells it hands to the kit.
#include <cstdint>
#include <cstring>

#include "text/textchars.h"

namespace {

// gcc makes x86 clones of the loop for 64- and 32-byte vectors: at 8 bytes a pointer
// the plain SSE2 loop spent more on widening codes than the painter on the glyphs.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define BEVEL_GATHER_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define BEVEL_GATHER_CLONES
#endif

// Each pointer is computed as an address and kept only where the font has the code
// (and the space is not blank), by a mask made of sign bits: arithmetic without
// branches or compares. Eight codes a step in the compiler's vector extension, every
// lane as wide as a pointer, so that a text of 40 codes is five steps (left to
// itself, gcc widened the loop to 64 codes, which a string never reaches, and it
// makes vector compares of these lanes one lane at a time).
using Lanes = intptr_t __attribute__((vector_size(8 * sizeof(intptr_t))));

// All ones where 0 <= index <= span and code != blank, else zero; every value is far
// from the ends of intptr_t (codes are bytes, span and blank below 2^16). A macro, for
// lanes and plain values alike: no vector crosses a call into the machine clones.
#define BEVEL_KEEP(code, index) (~(((index) | (span - (index)) | (((code) ^ blank) - 1)) >> (8 * sizeof(intptr_t) - 1)))

BEVEL_GATHER_CLONES void glyphs_of_bytes(intptr_t base, intptr_t first, intptr_t span, intptr_t size, intptr_t blank,
                                         const uint8_t* codes, int n, const uint8_t** out) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint8_t* c = codes + i;
    const Lanes code = {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]};
    const Lanes index = code - first;
    const Lanes glyph = (base + index * size) & BEVEL_KEEP(code, index);
    std::memcpy(out + i, &glyph, sizeof glyph);
  }
  for (; i < n; ++i) {
    const intptr_t code = codes[i], index = code - first;
    out[i] = reinterpret_cast<const uint8_t*>((base + index * size) & BEVEL_KEEP(code, index));
  }
}

#undef BEVEL_KEEP

// A font of every byte code (the built-in ones): a glyph for each code, so no mask but
// that of the blank code, when there is one (else `blank` is 0x100, which no byte is).
BEVEL_GATHER_CLONES void glyphs_of_all_bytes(intptr_t base, intptr_t size, intptr_t blank, const uint8_t* codes, int n,
                                             const uint8_t** out) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint8_t* c = codes + i;
    const Lanes code = {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]};
    const Lanes glyph = (base + code * size) & ~(((code ^ blank) - 1) >> (8 * sizeof(intptr_t) - 1));
    std::memcpy(out + i, &glyph, sizeof glyph);
  }
  for (; i < n; ++i) {
    const intptr_t code = codes[i];
    out[i] = reinterpret_cast<const uint8_t*>((base + code * size) & ~(((code ^ blank) - 1) >> (8 * sizeof(intptr_t) - 1)));
  }
}

}  // namespace

void FixedGlyphs::of_bytes(const uint8_t* codes, int n, const uint8_t** out, bool spaces_blank) const {
  if (none) {
    for (int i = 0; i < n; ++i) out[i] = nullptr;
    return;
  }
  if (first == 0 && span >= 0xFF) {
    glyphs_of_all_bytes(reinterpret_cast<intptr_t>(bitmap), size, spaces_blank ? ' ' : 0x100, codes, n, out);
    return;
  }
  glyphs_of_bytes(reinterpret_cast<intptr_t>(bitmap), first, span, size, spaces_blank ? ' ' : 0x100,  // 0x100: none
                  codes, n, out);
}
