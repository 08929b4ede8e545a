// The glyph pointers of a run of byte codes, the text layer's step before every run of
// fixed-width cells it hands to the kit.
#include <cstdint>

#include "text/textchars.h"

namespace {

// gcc makes x86 clones of the loop for 64- and 32-byte vectors: at 8 bytes a pointer
// the plain SSE2 loop spent more on widening codes than the painter on the glyphs.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define BEVEL_GATHER_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define BEVEL_GATHER_CLONES
#endif

// Each pointer is computed as an address and cleared by a mask where the font lacks
// the code (or the space is blank): arithmetic the compiler leaves without branches.
BEVEL_GATHER_CLONES void glyphs_of_bytes(uintptr_t base, unsigned first, unsigned span, uint32_t size, uintptr_t any,
                                         unsigned blank, const uint8_t* codes, int n, const uint8_t** out) {
  for (int i = 0; i < n; ++i) {
    const unsigned index = codes[i] - first;
    const uintptr_t keep = (uintptr_t{0} - uintptr_t{index <= span && codes[i] != blank}) & any;
    const auto offset = static_cast<uintptr_t>(uint64_t{index} * uint64_t{size});
    out[i] = reinterpret_cast<const uint8_t*>((base + offset) & keep);
  }
}

}  // namespace

void FixedGlyphs::of_bytes(const uint8_t* codes, int n, const uint8_t** out, bool spaces_blank) const {
  glyphs_of_bytes(reinterpret_cast<uintptr_t>(bitmap), first, span, size, none ? 0 : ~uintptr_t{0},
                  spaces_blank ? ' ' : 0x100,  // 0x100: no byte is blank
                  codes, n, out);
}
