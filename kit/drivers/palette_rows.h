// Frame pixels made into the 32-bit pixels a display shows, one row at a time, at
// scale 1 or widened by a whole factor. Shared by the sdl driver and the benchmark
// that times the conversion alone.
#pragma once

#include <cstdint>

namespace bevel::kit {

// `table` maps every pixel byte to its 32-bit pixel. The caller passes a table of
// its own (a local copy): then no store into `out` can change it as far as the
// compiler knows, and the loop stays one load, one look-up and one store a pixel.
inline void convert_indexed_row(uint32_t* out, const uint8_t* in, int n, const uint32_t* table) {
  for (int x = 0; x < n; ++x) out[x] = table[in[x]];
}

// The same, each pixel `scale` times side by side (the caller copies the row down
// for the other scale - 1 rows).
inline void convert_indexed_row_scaled(uint32_t* out, const uint8_t* in, int n, const uint32_t* table, int scale) {
  if (scale == 2) {
    for (int x = 0; x < n; ++x) out[2 * x] = out[2 * x + 1] = table[in[x]];
    return;
  }
  for (int x = 0; x < n; ++x) {
    const uint32_t v = table[in[x]];
    for (int k = 0; k < scale; ++k) *out++ = v;
  }
}

// RGB555 pixels of the 32768-colour mode through a table of 32768 entries.
inline void convert_direct_row_scaled(uint32_t* out, const uint16_t* in, int n, const uint32_t* table, int scale) {
  if (scale == 1) {
    for (int x = 0; x < n; ++x) out[x] = table[in[x] & 0x7FFF];
    return;
  }
  for (int x = 0; x < n; ++x) {
    const uint32_t v = table[in[x] & 0x7FFF];
    for (int k = 0; k < scale; ++k) *out++ = v;
  }
}

}  // namespace bevel::kit
