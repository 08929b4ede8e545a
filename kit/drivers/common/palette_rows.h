// Frame pixels made into the 32-bit pixels a display shows, one row at a time, at
// scale 1 or widened by a whole factor. Shared by the sdl, console and web drivers
// and the benchmark that times the conversion alone.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bevel::kit {

// `table` maps every pixel byte to its 32-bit pixel. The caller passes a table of
// its own (a local copy): then no store into `out` can change it as far as the
// compiler knows, and the loop stays one load, one look-up and one store a pixel.
inline void convert_indexed_row(uint32_t* out, const uint8_t* in, int n, const uint32_t* table) {
  for (int x = 0; x < n; ++x) out[x] = table[in[x]];
}

// RGB555 pixels of the 32768-colour mode through a table of 32768 entries, from rows
// that may start on any byte.
inline void convert_direct_row(uint32_t* out, const uint8_t* in, int n, const uint32_t* table) {
  for (int x = 0; x < n; ++x) {
    uint16_t pixel;
    std::memcpy(&pixel, in + 2 * x, 2);
    out[x] = table[pixel & 0x7FFF];
  }
}

// The indexed rows again, for a target that another process reads (a window surface
// the display server copies from): whole 16-byte lines are written past the cache,
// which spares reading each line in before overwriting it, a third of the time of a
// frame. The caller ends a series of these with finish_streamed_rows() before the target is read.
inline void convert_indexed_row_streamed(uint32_t* out, const uint8_t* in, int n, const uint32_t* table) {
  int x = 0;
#if defined(__SSE2__)
  for (; x < n && (reinterpret_cast<uintptr_t>(out + x) & 15) != 0; ++x) out[x] = table[in[x]];
  for (; x + 8 <= n; x += 8) {
    uint64_t v;
    std::memcpy(&v, in + x, 8);
    const __m128i a = _mm_setr_epi32(int(table[v & 0xFF]), int(table[v >> 8 & 0xFF]), int(table[v >> 16 & 0xFF]),
                                     int(table[v >> 24 & 0xFF]));
    const __m128i b = _mm_setr_epi32(int(table[v >> 32 & 0xFF]), int(table[v >> 40 & 0xFF]),
                                     int(table[v >> 48 & 0xFF]), int(table[v >> 56]));
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + x), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + x + 4), b);
  }
#endif
  for (; x < n; ++x) out[x] = table[in[x]];
}

// RGB555 pixels of the 32768-colour mode the same way, through a table of 32768 entries.
inline void convert_direct_row_streamed(uint32_t* out, const uint16_t* in, int n, const uint32_t* table) {
  int x = 0;
#if defined(__SSE2__)
  for (; x < n && (reinterpret_cast<uintptr_t>(out + x) & 15) != 0; ++x) out[x] = table[in[x] & 0x7FFF];
  for (; x + 4 <= n; x += 4) {
    uint64_t v;
    std::memcpy(&v, in + x, 8);
    const __m128i a = _mm_setr_epi32(int(table[v & 0x7FFF]), int(table[v >> 16 & 0x7FFF]),
                                     int(table[v >> 32 & 0x7FFF]), int(table[v >> 48 & 0x7FFF]));
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + x), a);
  }
#endif
  for (; x < n; ++x) out[x] = table[in[x] & 0x7FFF];
}

inline void finish_streamed_rows() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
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
