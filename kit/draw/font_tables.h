// The adapter glyph tables: 256 glyphs each, PC code page 437 order, one byte a row
// (the leftmost pixel in the most significant bit). Defined in a generated source.
#pragma once

#include <cstdint>

namespace bevel::kit {

extern const uint8_t kFont8x8[256 * 8];
extern const uint8_t kFont8x14[256 * 14];
extern const uint8_t kFont8x16[256 * 16];

}  // namespace bevel::kit
