// Frame pixels made into the 32-bit pixels a display shows, one row at a time, at
// scale 1 or widened by a whole factor. Shared by the sdl, console and web drivers
// and the benchmark that times the conversion alone.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#include <tmmintrin.h>
#define BEVEL_ROWS_SSSE3 1
#define BEVEL_ROWS_VBMI 1
#endif
#if defined(__aarch64__) && defined(__ARM_NEON) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#include <arm_neon.h>
#define BEVEL_ROWS_NEON 1
#endif

namespace bevel::kit {

// Which loops convert a row: `best` takes this machine's fastest (x86's or arm's
// vector instructions where the machine has them), `portable` the plain loops every
// machine runs. The tests hold both to a look-up a pixel in the table.
enum class RowPath { best, portable };

// `table` maps every pixel byte to its 32-bit pixel. The caller passes a table of
// its own (a local copy): then no store into `out` can change it as far as the
// compiler knows, and the loop stays one load, one look-up and one store a pixel.
inline void convert_indexed_row(uint32_t* out, const uint8_t* in, int n, const uint32_t* table) {
  for (int x = 0; x < n; ++x) out[x] = table[in[x]];
}

// The pixel of byte k of an 8-byte word read from a row (k = 0 the first in memory).
constexpr int byte_shift(int k) { return std::endian::native == std::endian::little ? 8 * k : 56 - 8 * k; }

// The 256-colour rows of the drivers: the table, and each of the four bytes of its
// pixels in a plane of its own (x86 with AVX-512 VBMI looks up 64 pixels' bytes of
// a plane at once).
struct IndexedPalette {
  uint32_t table[256];
  alignas(64) uint8_t planes[4][256];  // byte k of every cell's pixel, k = 0 the lowest
};

inline void make_indexed_palette(IndexedPalette* p, const uint32_t* table) {
  std::memcpy(p->table, table, sizeof p->table);
  for (int i = 0; i < 256; ++i)
    for (int k = 0; k < 4; ++k) p->planes[k][i] = static_cast<uint8_t>(table[i] >> (8 * k));
}

// Four pixels a 16-byte vector, in the compiler's vector extension (one store, where
// a machine has the vectors; single words where it has not).
using RowQuad = uint32_t __attribute__((vector_size(16)));

// The portable loop: eight pixels a word read, four a store.
inline void convert_indexed_row_portable(uint32_t* out, const uint8_t* in, int n, const uint32_t* table) {
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    uint64_t v;
    std::memcpy(&v, in + x, 8);
    const auto at = [&](int k) { return table[v >> byte_shift(k) & 0xFF]; };
    const RowQuad a = {at(0), at(1), at(2), at(3)}, b = {at(4), at(5), at(6), at(7)};
    std::memcpy(out + x, &a, 16);
    std::memcpy(out + x + 4, &b, 16);
  }
  for (; x < n; ++x) out[x] = table[in[x]];
}

#if defined(BEVEL_ROWS_VBMI)
inline bool rows_have_vbmi() {
  static const bool yes = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
  return yes;
}

// 64 pixels a step: the bytes of each plane looked up 128 cells at a time (two
// look-ups, the index's top bit choosing between them), then the four planes
// interleaved into pixels. The interleaving keeps to 16-byte lanes, so the index
// bytes are first put in the order that makes its output come out in pixel order.
// Returns how many pixels it converted (a multiple of 64; the caller does the rest).
// (The planes are sixteen named vectors and the order a constant: at -O2 gcc keeps an
// array of vectors on the stack, and an order made at run time is stored and read
// back at every call; measured at -O2, either halves the speed.)
//
// The index's order: lane l, bytes 4j..4j+3 are pixels 16j + 4l ... 16j + 4l + 3.
struct VbmiOrder {
  alignas(64) uint8_t bytes[64];
  constexpr VbmiOrder() : bytes() {
    for (int l = 0; l < 4; ++l)
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) bytes[16 * l + 4 * j + i] = static_cast<uint8_t>(16 * j + 4 * l + i);
  }
};
inline constexpr VbmiOrder kVbmiOrder{};

// Streamed: written past the cache (see kStreamedFrom), `out` on a 64-byte boundary.
template <bool Streamed = false>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline int convert_indexed_rows_vbmi(
    uint32_t* out, const uint8_t* in, int n, const IndexedPalette& p) {
#define BEVEL_PLANE_QUARTERS(k)                                                                 \
  const __m512i t##k##0 = _mm512_load_si512(p.planes[k]), t##k##1 = _mm512_load_si512(p.planes[k] + 64), \
                t##k##2 = _mm512_load_si512(p.planes[k] + 128), t##k##3 = _mm512_load_si512(p.planes[k] + 192)
  BEVEL_PLANE_QUARTERS(0);
  BEVEL_PLANE_QUARTERS(1);
  BEVEL_PLANE_QUARTERS(2);
  BEVEL_PLANE_QUARTERS(3);
#undef BEVEL_PLANE_QUARTERS
  const __m512i order = _mm512_load_si512(kVbmiOrder.bytes);
  int x = 0;
  for (; x + 64 <= n; x += 64) {
    // (zero-masked with every lane chosen: the unmasked intrinsic reads an undefined
    // vector, which gcc warns of)
    const __m512i idx = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, order, _mm512_loadu_si512(in + x));
    const __mmask64 high = _mm512_movepi8_mask(idx);
#define BEVEL_PLANE(k)                                                        \
  _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(t##k##0, idx, t##k##1), \
                         _mm512_permutex2var_epi8(t##k##2, idx, t##k##3))
    const __m512i b0 = BEVEL_PLANE(0), b1 = BEVEL_PLANE(1), b2 = BEVEL_PLANE(2), b3 = BEVEL_PLANE(3);
#undef BEVEL_PLANE
    const __m512i lo01 = _mm512_unpacklo_epi8(b0, b1), hi01 = _mm512_unpackhi_epi8(b0, b1);
    const __m512i lo23 = _mm512_unpacklo_epi8(b2, b3), hi23 = _mm512_unpackhi_epi8(b2, b3);
#define BEVEL_STORE(at, v)                                              \
  do {                                                                  \
    if constexpr (Streamed) {                                           \
      _mm512_stream_si512(reinterpret_cast<__m512i*>(out + (at)), (v)); \
    } else {                                                            \
      _mm512_storeu_si512(out + (at), (v));                             \
    }                                                                   \
  } while (0)
    BEVEL_STORE(x, _mm512_unpacklo_epi16(lo01, lo23));
    BEVEL_STORE(x + 16, _mm512_unpackhi_epi16(lo01, lo23));
    BEVEL_STORE(x + 32, _mm512_unpacklo_epi16(hi01, hi23));
    BEVEL_STORE(x + 48, _mm512_unpackhi_epi16(hi01, hi23));
#undef BEVEL_STORE
  }
  return x;
}
#endif

// A 256-colour row: `best` takes AVX-512 VBMI where the machine has it, else the
// portable loop.
inline void convert_indexed_row(uint32_t* out, const uint8_t* in, int n, const IndexedPalette& p,
                                RowPath path = RowPath::best) {
  int x = 0;
#if defined(BEVEL_ROWS_VBMI)
  if (path == RowPath::best && n >= 64 && rows_have_vbmi()) x = convert_indexed_rows_vbmi(out, in, n, p);
#endif
  (void)path;
  convert_indexed_row_portable(out + x, in + x, n - x, p.table);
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

// RGB555 pixels by arithmetic, where a display packs a colour one byte a channel
// with green in the second byte (nearly all do): each 5-bit part widened as the kit
// widens it (its top bits repeated below), with no table of 128 kB to go through.
struct Rgb555Layout {
  bool red_low = false;  // red in the first byte, blue in the third (0x..BBGGRR); else 0x..RRGGBB
  uint32_t top = 0;      // the fourth byte, the same in every pixel (alpha, or nothing)
};

inline uint32_t rgb555_pixel(uint32_t v, const Rgb555Layout& l) {
  auto widen = [](uint32_t c) { return c << 3 | c >> 2; };
  const uint32_t r = widen(v >> 10 & 31), g = widen(v >> 5 & 31), b = widen(v & 31);
  return l.top | (l.red_low ? b << 16 | r : r << 16 | b) | g << 8;
}

// The layout `table` (RGB555 -> pixel, 32768 entries) follows, when it follows one:
// every entry is checked, so the arithmetic paints what the table would.
inline std::optional<Rgb555Layout> rgb555_layout(const uint32_t* table) {
  Rgb555Layout l;
  l.top = table[0] & 0xFF000000u;
  l.red_low = table[0x7C00] == (l.top | 0xFFu);
  for (uint32_t v = 0; v < 32768; ++v) {
    if (table[v] != rgb555_pixel(v, l)) return std::nullopt;
  }
  return l;
}

// A 5-bit part held in the top bits of a 16-bit value, widened to 8 bits: the
// multiply puts c << 3 | c >> 2 in the high half.
inline uint16_t widen_top5(uint16_t h) { return static_cast<uint16_t>((uint32_t{h} * 0x108u) >> 16); }

// 16-bit halves of a block of pixels first, then the halves side by side: plain loops
// that a compiler widens to the machine's vectors (NEON, SSE2...). On x86-64 with gcc
// the clones give each machine its widest ones (AVX2 twice SSE2's pixels a step, AVX-512
// four times: 1.3-1.4 x faster than AVX2 here), chosen once a row; elsewhere the loops stand alone.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define BEVEL_RGB555_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define BEVEL_RGB555_CLONES
#endif

// A block of a constant count: the only loops gcc widens at -O2, whose cost model
// there takes no loop that needs a remainder. Keep: the block's input copied to `keep`
// as well.
template <bool RedLow, int kBlock, bool Keep>
inline __attribute__((always_inline)) void convert_rgb555_block(uint32_t* out, const uint8_t* in, uint16_t top16,
                                                                uint8_t* keep) {
  if constexpr (Keep) std::memcpy(keep, in, 2 * kBlock);
  uint16_t low[kBlock], high[kBlock];
  for (int i = 0; i < kBlock; ++i) {
    uint16_t v;
    std::memcpy(&v, in + 2 * i, 2);
    const uint16_t b = widen_top5(static_cast<uint16_t>(v << 11));
    const uint16_t g = widen_top5(static_cast<uint16_t>(v << 6) & 0xF800);
    const uint16_t r = widen_top5(static_cast<uint16_t>(v << 1) & 0xF800);
    low[i] = static_cast<uint16_t>(g << 8 | (RedLow ? r : b));
    high[i] = static_cast<uint16_t>(top16 | (RedLow ? b : r));
  }
  for (int i = 0; i < kBlock; ++i) out[i] = uint32_t{high[i]} << 16 | low[i];
}

template <bool RedLow, bool Keep>
BEVEL_RGB555_CLONES void convert_rgb555_row_as(uint32_t* out, const uint8_t* in, int n, uint32_t top, uint8_t* keep) {
  constexpr int kBlock = 64, kTail = 8;
  const auto top16 = static_cast<uint16_t>(top >> 16);
  const auto kept = [keep](int x) { return Keep ? keep + 2 * x : nullptr; };
  int x = 0;
  for (; x + kBlock <= n; x += kBlock) convert_rgb555_block<RedLow, kBlock, Keep>(out + x, in + 2 * x, top16, kept(x));
  for (; x + kTail <= n; x += kTail) convert_rgb555_block<RedLow, kTail, Keep>(out + x, in + 2 * x, top16, kept(x));
  for (; x < n; ++x) convert_rgb555_block<RedLow, 1, Keep>(out + x, in + 2 * x, top16, kept(x));
}

// A row of RGB555 pixels (2 bytes each, from any byte) in `l`'s layout.
inline void convert_rgb555_row(uint32_t* out, const uint8_t* in, int n, const Rgb555Layout& l) {
  l.red_low ? convert_rgb555_row_as<true, false>(out, in, n, l.top, nullptr)
            : convert_rgb555_row_as<false, false>(out, in, n, l.top, nullptr);
}

// The same, copying the row's 2n bytes to `keep` on the way (a driver's copy of the
// frame as shown, made while the conversion reads the row anyway).
inline void convert_rgb555_row_keeping(uint32_t* out, uint8_t* keep, const uint8_t* in, int n,
                                       const Rgb555Layout& l) {
  l.red_low ? convert_rgb555_row_as<true, true>(out, in, n, l.top, keep)
            : convert_rgb555_row_as<false, true>(out, in, n, l.top, keep);
}

// Rows written past the cache (the *_streamed loops below) pay only where the picture
// would not stay in the caches anyway: measured on a 3840 x 2160 frame (33 MB), 1.3-1.5
// x faster; at 640 x 480 and 1920 x 1080 plain stores were 1.1-1.5 x faster, and leave
// the picture in the cache for whoever reads it next. From this many bytes written on,
// a presentation streams.
constexpr size_t kStreamedFrom = size_t{16} << 20;

// The RGB555 rows written past the cache: converted a block at a time into a buffer
// that stays in the first-level cache, then streamed out of it.
inline void convert_rgb555_row_streamed(uint32_t* out, const uint8_t* in, int n, const Rgb555Layout& l) {
  int x = 0;
#if defined(__SSE2__)
  for (; x < n && (reinterpret_cast<uintptr_t>(out + x) & 15) != 0; ++x) {
    uint16_t v;
    std::memcpy(&v, in + 2 * x, 2);
    out[x] = rgb555_pixel(v, l);
  }
  constexpr int kBlock = 64;
  alignas(16) uint32_t block[kBlock];
  for (; x + kBlock <= n; x += kBlock) {
    convert_rgb555_row(block, in + 2 * x, kBlock, l);
    for (int i = 0; i < kBlock; i += 4) {
      const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(block + i));
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + x + i), v);
    }
  }
#endif
  convert_rgb555_row(out + x, in + 2 * x, n - x, l);
}

// The indexed rows again, for a large target that another process reads (a window
// surface the display server copies from): whole 16-byte lines are written past the
// cache, which spares reading each line in before overwriting it (see kStreamedFrom).
// The caller ends a series of these with finish_streamed_rows() before the target is read.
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

// The same from the byte planes where the machine has AVX-512 VBMI (`best`).
inline void convert_indexed_row_streamed(uint32_t* out, const uint8_t* in, int n, const IndexedPalette& p,
                                         RowPath path = RowPath::best) {
  int x = 0;
#if defined(BEVEL_ROWS_VBMI)
  if (path == RowPath::best && rows_have_vbmi()) {
    for (; x < n && (reinterpret_cast<uintptr_t>(out + x) & 63) != 0; ++x) out[x] = p.table[in[x]];
    x += convert_indexed_rows_vbmi<true>(out + x, in + x, n - x, p);
  }
#endif
  (void)path;
  convert_indexed_row_streamed(out + x, in + x, n - x, p.table);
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
// x86 with SSSE3 (tested once) and 64-bit arm (NEON) go sixteen pixels a step instead,
// in either mode: a byte shuffle (table look-up) finds each byte of the 16 cells at once.
// x86 with AVX-512 VBMI goes 64 a step, by the 256-colour mode's byte planes of a
// table that repeats the cells (its 64-byte stores are what makes it faster: measured
// into a window surface at 640 x 480, 1.5 x the 16-byte shuffles' speed).
struct SmallPalette {
  int colors = 0;                   // 2 or 16
  uint32_t eights[256][8];          // 2 colours: pixel i is bit i of the index
  uint32_t pairs[256][2];           // 16 colours: the low nibble is the first pixel
  alignas(16) uint8_t planes[4][16];  // byte k of the pixel of each low nibble (x86, arm)
  IndexedPalette bytes;             // every byte value: the pixel of its low bits (x86)
};

inline void make_small_palette(SmallPalette* s, const uint32_t* table, int colors) {
  s->colors = colors;
  // (in the 2-colour mode only the low bit of a nibble is the pixel's)
  uint32_t repeated[256];
  for (int i = 0; i < 256; ++i) repeated[i] = table[i & (colors - 1)];
  make_indexed_palette(&s->bytes, repeated);
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 4; ++k) s->planes[k][i] = static_cast<uint8_t>(table[i & (colors - 1)] >> (8 * k));
  if (colors == 2) {
    for (int i = 0; i < 256; ++i)
      for (int k = 0; k < 8; ++k) s->eights[i][k] = table[(i >> k) & 1];
    return;
  }
  for (int i = 0; i < 256; ++i) s->pairs[i][0] = table[i & 15], s->pairs[i][1] = table[i >> 4];
}

// What a driver's present converts whole byte pixels with (unscaled rows of an indexed
// frame, `whole` false otherwise): the pixel pairs and planes of the 2- and 16-colour
// modes, or the byte planes of the 256-colour mode. Neither where `whole` is false:
// the table alone then.
struct BytePalettes {
  std::unique_ptr<SmallPalette> small;
  std::unique_ptr<IndexedPalette> indexed;
};

inline BytePalettes make_byte_palettes(const uint32_t* table, int colors, bool whole) {
  BytePalettes p;
  if (!whole) return p;
  if (colors <= 16) {
    p.small = std::make_unique<SmallPalette>();
    make_small_palette(p.small.get(), table, colors);
  } else {
    p.indexed = std::make_unique<IndexedPalette>();
    make_indexed_palette(p.indexed.get(), table);
  }
  return p;
}

#if defined(BEVEL_ROWS_SSSE3)
inline bool rows_have_ssse3() {
  static const bool yes = __builtin_cpu_supports("ssse3");
  return yes;
}

// Sixteen 2- or 16-colour pixels a step: each of the four bytes of their pixels looked up
// in its plane by one shuffle, then the planes interleaved into pixels. Returns how
// many pixels it converted (a multiple of 16; the caller does the rest).
template <bool Streamed>
__attribute__((target("ssse3"))) int convert_small_rows_ssse3(uint32_t* out, const uint8_t* in, int n,
                                                               const SmallPalette& s) {
  const auto plane = [&s](int k) { return _mm_load_si128(reinterpret_cast<const __m128i*>(s.planes[k])); };
  const __m128i p0 = plane(0), p1 = plane(1), p2 = plane(2), p3 = plane(3);
  const __m128i nibble = _mm_set1_epi8(15);
  int x = 0;
  for (; x + 16 <= n; x += 16) {
    const __m128i i = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)), nibble);
    const __m128i b0 = _mm_shuffle_epi8(p0, i), b1 = _mm_shuffle_epi8(p1, i);
    const __m128i b2 = _mm_shuffle_epi8(p2, i), b3 = _mm_shuffle_epi8(p3, i);
    const __m128i lo01 = _mm_unpacklo_epi8(b0, b1), hi01 = _mm_unpackhi_epi8(b0, b1);
    const __m128i lo23 = _mm_unpacklo_epi8(b2, b3), hi23 = _mm_unpackhi_epi8(b2, b3);
    const __m128i px[4] = {_mm_unpacklo_epi16(lo01, lo23), _mm_unpackhi_epi16(lo01, lo23),
                           _mm_unpacklo_epi16(hi01, hi23), _mm_unpackhi_epi16(hi01, hi23)};
    for (int k = 0; k < 4; ++k) {
      auto* to = reinterpret_cast<__m128i*>(out + x + 4 * k);
      if constexpr (Streamed) {
        _mm_stream_si128(to, px[k]);
      } else {
        _mm_storeu_si128(to, px[k]);
      }
    }
  }
  return x;
}
#endif

#if defined(BEVEL_ROWS_NEON)
// The same on 64-bit arm: a table look-up of each byte plane, stored interleaved.
inline int convert_small_rows_neon(uint32_t* out, const uint8_t* in, int n, const SmallPalette& s) {
  const uint8x16_t p0 = vld1q_u8(s.planes[0]), p1 = vld1q_u8(s.planes[1]);
  const uint8x16_t p2 = vld1q_u8(s.planes[2]), p3 = vld1q_u8(s.planes[3]);
  const uint8x16_t nibble = vdupq_n_u8(15);
  int x = 0;
  for (; x + 16 <= n; x += 16) {
    const uint8x16_t i = vandq_u8(vld1q_u8(in + x), nibble);
    uint8x16x4_t px;
    px.val[0] = vqtbl1q_u8(p0, i);
    px.val[1] = vqtbl1q_u8(p1, i);
    px.val[2] = vqtbl1q_u8(p2, i);
    px.val[3] = vqtbl1q_u8(p3, i);
    vst4q_u8(reinterpret_cast<uint8_t*>(out + x), px);
  }
  return x;
}
#endif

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

inline void convert_small_row(uint32_t* out, const uint8_t* in, int n, const SmallPalette& s,
                              RowPath path = RowPath::best) {
  int x = 0;
#if defined(BEVEL_ROWS_SSSE3)
  if (path == RowPath::best && n >= 64 && rows_have_vbmi()) x = convert_indexed_rows_vbmi(out, in, n, s.bytes);
  if (path == RowPath::best && rows_have_ssse3()) x += convert_small_rows_ssse3<false>(out + x, in + x, n - x, s);
#elif defined(BEVEL_ROWS_NEON)
  if (path == RowPath::best) x = convert_small_rows_neon(out, in, n, s);
#endif
  (void)path;
  if (s.colors == 2) {
    for (; x + 8 <= n; x += 8) std::memcpy(out + x, s.eights[eight_pixel_index(in + x)], 32);
    for (; x < n; ++x) out[x] = small_pixel(s, in[x]);
    return;
  }
  // Eight pixels a word read: the low nibbles of each two bytes side by side make the
  // index of their pair (the first pixel's in the low nibble), four pairs two 16-byte
  // vectors. Two words a step, in one 64-byte copy out (measured 1.1-1.2 x the speed
  // of one word a step).
  using RowPairs = uint64_t __attribute__((vector_size(16)));
  for (; x + 16 <= n; x += 16) {
    uint64_t v[2];
    std::memcpy(v, in + x, 16);
    RowPairs o[4];
    for (int h = 0; h < 2; ++h) {
      uint64_t w = v[h] & 0x0F0F0F0F0F0F0F0Full;
      // Byte 2k: pixel 2k's nibble, and pixel 2k + 1's above it (the next byte in memory
      // is the next more significant one on a little-endian machine, less on a big one).
      w |= std::endian::native == std::endian::little ? w >> 4 : w << 12;
      const auto pair = [&](int k) {
        uint64_t p;
        std::memcpy(&p, s.pairs[w >> byte_shift(2 * k) & 0xFF], 8);
        return p;
      };
      o[2 * h] = RowPairs{pair(0), pair(1)};
      o[2 * h + 1] = RowPairs{pair(2), pair(3)};
    }
    std::memcpy(out + x, o, 64);
  }
  for (; x + 2 <= n; x += 2) std::memcpy(out + x, s.pairs[pair_index(in + x)], 8);
  if (x < n) out[x] = small_pixel(s, in[x]);
}

// The same written past the cache (see convert_indexed_row_streamed).
inline void convert_small_row_streamed(uint32_t* out, const uint8_t* in, int n, const SmallPalette& s,
                                       RowPath path = RowPath::best) {
  int x = 0;
#if defined(__SSE2__)
  for (; x < n && (reinterpret_cast<uintptr_t>(out + x) & 15) != 0; ++x) out[x] = small_pixel(s, in[x]);
#if defined(BEVEL_ROWS_SSSE3)
  if (path == RowPath::best && rows_have_vbmi()) {
    for (; x < n && (reinterpret_cast<uintptr_t>(out + x) & 63) != 0; ++x) out[x] = small_pixel(s, in[x]);
    x += convert_indexed_rows_vbmi<true>(out + x, in + x, n - x, s.bytes);
  }
  if (path == RowPath::best && rows_have_ssse3()) x += convert_small_rows_ssse3<true>(out + x, in + x, n - x, s);
#endif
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
  convert_small_row(out + x, in + x, n - x, s, path);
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
