// Palette pixels made into the 32-bit pixels a display shows, one row at a time.
// Shared by the sdl driver and the benchmark that times the conversion alone.
#pragma once

#include <cstdint>

namespace bevel::kit {

// `table` maps every pixel byte to its 32-bit pixel. The caller passes a table of
// its own (a local copy): then no store into `out` can change it as far as the
// compiler knows, and the loop stays one load, one look-up and one store a pixel.
inline void convert_indexed_row(uint32_t* out, const uint8_t* in, int n, const uint32_t* table) {
  for (int x = 0; x < n; ++x) out[x] = table[in[x]];
}

}  // namespace bevel::kit
