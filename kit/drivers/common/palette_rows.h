// Frame pixels made into the 32-bit pixels a display shows, one row at a time, at
// scale 1 or widened by a whole factor. Shared by the sdl, console and web drivers
// and the benchmark that times the conversion alone.
#pragma once

#include <bit>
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

// The 2- and 16-colour modes: their pixels are below 2 and 16 (bits above those are
// no part of a pixel), so several make one index into a table of converted pixels,
// made from the palette's first cells for the rows at hand: eight pixels a look-up in
// the 2-colour mode, two in the 16-colour mode, instead of one a look-up.
struct SmallPalette {
  int colors = 0;                   // 2 or 16
  uint32_t eights[256][8];          // 2 colours: pixel i is bit i of the index
  uint32_t pairs[256][2];           // 16 colours: the low nibble is the first pixel
};

inline void make_small_palette(SmallPalette* s, const uint32_t* table, int colors) {
  s->colors = colors;
  if (colors == 2) {
    for (int i = 0; i < 256; ++i)
      for (int k = 0; k < 8; ++k) s->eights[i][k] = table[(i >> k) & 1];
    return;
  }
  for (int i = 0; i < 256; ++i) s->pairs[i][0] = table[i & 15], s->pairs[i][1] = table[i >> 4];
}

// The index of eight 2-colour pixels: bit i is pixel i's (a multiply gathers the low
// bit of each byte of a little-endian word into the top byte).
inline unsigned eight_pixel_index(const uint8_t* in) {
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t v;
    std::memcpy(&v, in, 8);
    return static_cast<unsigned>(((v & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56);
  } else {
    unsigned idx = 0;
    for (int k = 0; k < 8; ++k) idx |= (in[k] & 1u) << k;
    return idx;
  }
}

inline unsigned pair_index(const uint8_t* in) { return (in[0] & 15u) | (in[1] & 15u) << 4; }

inline uint32_t small_pixel(const SmallPalette& s, uint8_t v) {
  return s.colors == 2 ? s.eights[v & 1][0] : s.pairs[v & 15][0];
}

inline void convert_small_row(uint32_t* out, const uint8_t* in, int n, const SmallPalette& s) {
  int x = 0;
  if (s.colors == 2) {
    for (; x + 8 <= n; x += 8) std::memcpy(out + x, s.eights[eight_pixel_index(in + x)], 32);
    for (; x < n; ++x) out[x] = small_pixel(s, in[x]);
    return;
  }
  for (; x + 2 <= n; x += 2) std::memcpy(out + x, s.pairs[pair_index(in + x)], 8);
  if (x < n) out[x] = small_pixel(s, in[x]);
}

// The same written past the cache (see convert_indexed_row_streamed).
inline void convert_small_row_streamed(uint32_t* out, const uint8_t* in, int n, const SmallPalette& s) {
  int x = 0;
#if defined(__SSE2__)
  for (; x < n && (reinterpret_cast<uintptr_t>(out + x) & 15) != 0; ++x) out[x] = small_pixel(s, in[x]);
  if (s.colors == 2) {
    for (; x + 8 <= n; x += 8) {
      const auto* eight = reinterpret_cast<const __m128i*>(s.eights[eight_pixel_index(in + x)]);
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + x), _mm_loadu_si128(eight));
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + x + 4), _mm_loadu_si128(eight + 1));
    }
  } else {
    for (; x + 4 <= n; x += 4) {
      const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s.pairs[pair_index(in + x)]));
      const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s.pairs[pair_index(in + x + 2)]));
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + x), _mm_unpacklo_epi64(a, b));
    }
  }
#endif
  convert_small_row(out + x, in + x, n - x, s);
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

// Pixels already converted (0x00RRGGBB), each `scale` times side by side.
inline void copy_rgb_row_scaled(uint32_t* out, const uint32_t* in, int n, int scale) {
  if (scale == 1) {
    std::memcpy(out, in, size_t(n) * 4);
    return;
  }
  for (int x = 0; x < n; ++x) {
    for (int k = 0; k < scale; ++k) *out++ = in[x];
  }
}

}  // namespace bevel::kit
