#include "kit/draw/glyph.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "kit/draw/fill.h"

namespace bevel::kit {
namespace {

// The shift that puts lane `i` of `lanes` (each `bits` wide) of a 64-bit word at
// the i-th lowest address once the word is stored: the masks are laid out by
// address, so they mean the same on machines of either byte order.
constexpr int lane_shift(int i, int lanes, int bits) {
  return bits * (std::endian::native == std::endian::little ? i : lanes - 1 - i);
}

// For every glyph byte, its 8 pixels as byte masks: the leftmost pixel (the most
// significant bit) in the lowest address.
constexpr std::array<uint64_t, 256> make_byte_masks() {
  std::array<uint64_t, 256> t{};
  for (int v = 0; v < 256; ++v) {
    uint64_t m = 0;
    for (int i = 0; i < 8; ++i) {
      if (v & (0x80 >> i)) m |= 0xFFull << lane_shift(i, 8, 8);
    }
    t[v] = m;
  }
  return t;
}
// The same for 16-bit pixels: two words, pixels 0-3 and 4-7.
constexpr std::array<std::array<uint64_t, 2>, 256> make_pixel16_masks() {
  std::array<std::array<uint64_t, 2>, 256> t{};
  for (int v = 0; v < 256; ++v) {
    for (int i = 0; i < 8; ++i) {
      if (v & (0x80 >> i)) t[v][i / 4] |= 0xFFFFull << lane_shift(i % 4, 4, 16);
    }
  }
  return t;
}
constexpr auto kByteMasks = make_byte_masks();
constexpr auto kPixel16Masks = make_pixel16_masks();

// A pixel word under one paint: `mask` selects the pixels it touches.
inline uint64_t combine(uint64_t old, uint64_t mask, WriteOp op, uint64_t value) {
  switch (op) {
    case WriteOp::replace: return (old & ~mask) | (value & mask);
    case WriteOp::xor_op: return old ^ (value & mask);
    case WriteOp::or_op: return old | (value & mask);
    case WriteOp::and_op: return old & (value | ~mask);
  }
  return old;
}

struct Pen {
  Paint paint;
  bool noop;
  uint64_t word;
};

Pen pen_of(int color, int bytes_per_pixel, uint32_t pixel_mask) {
  const uint32_t mask = bytes_per_pixel == 2 ? 0x7FFFu : pixel_mask;
  Paint p = paint_of(color, mask);
  uint64_t word = bytes_per_pixel == 1 ? (p.value & 0xFFu) * 0x0101010101010101ull
                                       : (p.value & 0xFFFFu) * 0x0001000100010001ull;
  return {p, paint_is_noop(p, mask), word};
}

inline uint64_t paint_word(uint64_t old, uint64_t set_mask, const Pen& fg, const Pen& bg) {
  if (!fg.noop) old = combine(old, set_mask, fg.paint.op, fg.word);
  if (!bg.noop) old = combine(old, ~set_mask, bg.paint.op, bg.word);
  return old;
}

// The most common glyph: opaque replace in a byte frame, one store a glyph byte.
void opaque_row8(uint8_t* p, const uint8_t* row, int bytes, uint64_t fg, uint64_t bg) {
  for (int i = 0; i < bytes; ++i) {
    uint64_t m = kByteMasks[row[i]];
    uint64_t out = (fg & m) | (bg & ~m);
    std::memcpy(p + 8 * i, &out, 8);
  }
}

void general_row8(uint8_t* p, const uint8_t* row, int bytes, const Pen& fg, const Pen& bg) {
  for (int i = 0; i < bytes; ++i) {
    uint64_t old;
    std::memcpy(&old, p + 8 * i, 8);
    uint64_t out = paint_word(old, kByteMasks[row[i]], fg, bg);
    std::memcpy(p + 8 * i, &out, 8);
  }
}

void general_row16(uint8_t* p, const uint8_t* row, int bytes, const Pen& fg, const Pen& bg) {
  for (int i = 0; i < bytes; ++i) {
    for (int half = 0; half < 2; ++half) {
      uint8_t* q = p + 16 * i + 8 * half;
      uint64_t old;
      std::memcpy(&old, q, 8);
      uint64_t out = paint_word(old, kPixel16Masks[row[i]][half], fg, bg);
      std::memcpy(q, &out, 8);
    }
  }
}

void pixel_bits(const GrFrame& f, int x, int y, int from, int to, const uint8_t* row, const Pen& fg,
                const Pen& bg) {
  for (int i = from; i < to; ++i) {
    bool set = row[i / 8] & (0x80 >> (i % 8));
    const Pen& pen = set ? fg : bg;
    if (!pen.noop) write_pixel(f, x + i, y, pen.paint);
  }
}

// The last, partly used glyph byte of a row: its `count` pixels (1-7) painted through
// whole words read and written back, the pixels past them kept, where those words lie
// inside the frame's row; one pixel at a time otherwise.
void partial_byte(const GrFrame& f, int x, int y, int from, int count, const uint8_t* row, const Pen& fg,
                  const Pen& bg) {
  const int bpp = f.bytes_per_pixel;
  if (x + from + 8 > f.width) return pixel_bits(f, x, y, from, from + count, row, fg, bg);
  const uint8_t bits = row[from / 8];
  uint8_t* p = f.data + static_cast<intptr_t>(y) * f.pitch + static_cast<intptr_t>(x + from) * bpp;
  // The glyph's own pixels, as masks laid out by address like the bits' (a mask made
  // by shifting would pick the wrong end of the word on a big-endian machine).
  const auto inside = static_cast<uint8_t>(0xFF << (8 - count));
  for (int half = 0; half < bpp; ++half) {
    const uint64_t limit = bpp == 1 ? kByteMasks[inside] : kPixel16Masks[inside][half];
    if (limit == 0) break;
    const uint64_t set = bpp == 1 ? kByteMasks[bits] : kPixel16Masks[bits][half];
    uint64_t old;
    std::memcpy(&old, p + 8 * half, 8);
    const uint64_t out = (paint_word(old, set, fg, bg) & limit) | (old & ~limit);
    std::memcpy(p + 8 * half, &out, 8);
  }
}

}  // namespace

namespace {

// Two rows in one vector of two words (the compiler's vector extension: a pair of
// SSE2 operations on x86-64, plain word pairs elsewhere).
using RowPair = uint64_t __attribute__((vector_size(16)));

// The adapter fonts' heights (8, 14, 16 rows) get a loop of a fixed count, which the
// compiler lays out straight, two rows a vector: at 14 rows the loop's own cost was
// as large as the painting.
template <int H>
void opaque_cell8_rows(uint8_t* line, intptr_t pitch, const uint8_t* bits, uint64_t flip, uint64_t bg) {
  static_assert(H % 2 == 0);
  const RowPair flips = {flip, flip}, bgs = {bg, bg};
  for (int r = 0; r < H; r += 2) {
    const RowPair out = (RowPair{kByteMasks[bits[r]], kByteMasks[bits[r + 1]]} & flips) ^ bgs;
    const uint64_t top = out[0], next = out[1];
    std::memcpy(line + r * pitch, &top, 8);
    std::memcpy(line + (r + 1) * pitch, &next, 8);
  }
}

}  // namespace

// The text layer's usual cell, 8 pixels wide and opaque, in a byte frame: one table
// look-up and one store a row. Only plain values here, so nothing is reloaded per row.
void draw_opaque_cell8(uint8_t* line, intptr_t pitch, const uint8_t* bits, int h, uint64_t fg, uint64_t bg) {
  const uint64_t flip = fg ^ bg;  // bg where a mask byte is 0, fg where it is 0xFF
  switch (h) {
    case 8: return opaque_cell8_rows<8>(line, pitch, bits, flip, bg);
    case 14: return opaque_cell8_rows<14>(line, pitch, bits, flip, bg);
    case 16: return opaque_cell8_rows<16>(line, pitch, bits, flip, bg);
  }
  for (int r = 0; r < h; ++r, line += pitch) {
    uint64_t out = bg ^ (kByteMasks[bits[r]] & flip);
    std::memcpy(line, &out, 8);
  }
}

void draw_opaque_cell16(uint8_t* line, intptr_t pitch, const uint8_t* bits, int h, uint64_t fg, uint64_t bg) {
  const uint64_t flip = fg ^ bg;
  for (int r = 0; r < h; ++r, line += pitch) {
    const auto& masks = kPixel16Masks[bits[r]];
    const uint64_t left = bg ^ (masks[0] & flip), right = bg ^ (masks[1] & flip);
    std::memcpy(line, &left, 8);
    std::memcpy(line + 8, &right, 8);
  }
}

void draw_transparent_cell8(uint8_t* line, intptr_t pitch, const uint8_t* bits, int h, uint64_t fg) {
  for (int r = 0; r < h; ++r, line += pitch) {
    uint64_t old;
    std::memcpy(&old, line, 8);
    uint64_t out = old ^ ((old ^ fg) & kByteMasks[bits[r]]);
    std::memcpy(line, &out, 8);
  }
}

void draw_glyph_general(const GrFrame& f, int x, int y, int w, int h, const uint8_t* bits, int fg_color,
                        int bg_color, uint32_t pixel_mask) {
  const Pen fg = pen_of(fg_color, f.bytes_per_pixel, pixel_mask);
  const Pen bg = pen_of(bg_color, f.bytes_per_pixel, pixel_mask);
  if (fg.noop && bg.noop) return;
  const int row_bytes = (w + 7) / 8;
  const int whole = w / 8;  // glyph bytes whose 8 pixels are all inside the glyph
  uint8_t* line = f.data + static_cast<intptr_t>(y) * f.pitch + static_cast<intptr_t>(x) * f.bytes_per_pixel;
  const bool opaque8 = f.bytes_per_pixel == 1 && fg.paint.op == WriteOp::replace && bg.paint.op == WriteOp::replace;
  if (opaque8 && whole * 8 == w) {
    for (int r = 0; r < h; ++r, line += f.pitch, bits += row_bytes) opaque_row8(line, bits, whole, fg.word, bg.word);
    return;
  }
  const auto plain = [](const Pen& p) { return p.noop || p.paint.op == WriteOp::replace; };
  if (plain(fg) && plain(bg) && x + 8 * row_bytes <= f.width) {
    // Replacing colours (a label, a title, opaque or on what is there) where the row
    // has room for the last glyph byte's whole word: every glyph byte is painted as
    // whole words, the last one's pixels past the glyph's width kept.
    const int rest = w % 8;
    const uint64_t fg_word = fg.noop ? 0 : fg.word, bg_word = bg.noop ? 0 : bg.word;
    for (int r = 0; r < h; ++r, line += f.pitch, bits += row_bytes) {
      for (int i = 0; i < row_bytes; ++i) {
        const uint8_t inside = i + 1 == row_bytes && rest != 0 ? static_cast<uint8_t>(0xFF << (8 - rest)) : 0xFF;
        for (int half = 0; half < f.bytes_per_pixel; ++half) {
          uint8_t* q = line + 8 * (f.bytes_per_pixel * i + half);
          const uint64_t set = f.bytes_per_pixel == 1 ? kByteMasks[bits[i] & inside] : kPixel16Masks[bits[i] & inside][half];
          const uint64_t glyph = f.bytes_per_pixel == 1 ? kByteMasks[inside] : kPixel16Masks[inside][half];
          const uint64_t painted = (fg.noop ? 0 : set) | (bg.noop ? 0 : glyph & ~set);  // the pixels written
          uint64_t old;
          std::memcpy(&old, q, 8);
          const uint64_t out = (old & ~painted) | (((fg_word & set) | (bg_word & ~set)) & painted);
          std::memcpy(q, &out, 8);
        }
      }
    }
    return;
  }
  if (opaque8) {  // the last glyph byte at the frame's right edge
    for (int r = 0; r < h; ++r, line += f.pitch, bits += row_bytes) {
      opaque_row8(line, bits, whole, fg.word, bg.word);
      partial_byte(f, x, y + r, whole * 8, w - whole * 8, bits, fg, bg);
    }
    return;
  }
  for (int r = 0; r < h; ++r, line += f.pitch, bits += row_bytes) {
    if (f.bytes_per_pixel == 1) {
      general_row8(line, bits, whole, fg, bg);
    } else {
      general_row16(line, bits, whole, fg, bg);
    }
    if (whole * 8 != w) partial_byte(f, x, y + r, whole * 8, w - whole * 8, bits, fg, bg);
  }
}

void draw_glyph_by_pixel(const GrFrame& f, int x, int y, int w, int h, const uint8_t* bits, int fg_color,
                         int bg_color, uint32_t pixel_mask) {
  const Pen fg = pen_of(fg_color, f.bytes_per_pixel, pixel_mask);
  const Pen bg = pen_of(bg_color, f.bytes_per_pixel, pixel_mask);
  const int row_bytes = (w + 7) / 8;
  for (int r = 0; r < h; ++r) pixel_bits(f, x, y + r, 0, w, bits + r * row_bytes, fg, bg);
}

namespace {

// Enough rows of clear bits for a blank cell of the fixed-height loops.
constexpr int kBlankRows = 32;
constexpr uint8_t kBlankBits[kBlankRows] = {};

// Glyph runs go several cells at a time, row by row: one vector store paints a row of
// them, where the cell loop stores 8 bytes a glyph row. gcc gives x86 clones of these
// loops for its 64-byte (AVX-512) and 32-byte (AVX2) vectors; elsewhere the vectors are
// the machine's own or pairs of them.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define BEVEL_GLYPH_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#elif defined(__i386__) && defined(__GNUC__) && !defined(__clang__)
#define BEVEL_GLYPH_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define BEVEL_GLYPH_CLONES
#endif

using Quad = uint64_t __attribute__((vector_size(32)));

inline const uint8_t* bits_or_blank(const uint8_t* bits) { return bits != nullptr ? bits : kBlankBits; }

// Where the loops below take a run's glyphs from: `raw(i)` is cell i's glyph, null for
// a blank cell; `[i]` is the same with clear bits for a blank cell (enough for cells of
// up to kBlankRows rows); `+ i` is the run from cell i on. The loops are templates on
// it, so that each source's look-up is inlined into them. They take it by reference:
// a source of more than two words passed by value was copied through the stack in a
// way that stalled the copy's load for the stores before it.
// A glyph pointer a cell, as the caller has gathered them.
struct GlyphList {
  const uint8_t* const* glyphs;
  const uint8_t* raw(int i) const { return glyphs[i]; }
  const uint8_t* operator[](int i) const { return bits_or_blank(glyphs[i]); }
  GlyphList operator+(int i) const { return {glyphs + i}; }
};
// The other source is GlyphCodes (glyph.h), a byte code a cell into one array of glyphs
// of equal strides: the loads take their addresses straight from the codes.

inline uint64_t load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Bit expansion in the compiler's vector extension: eight rows of a glyph are one
// 8-byte word (byte k, row k, the same on either byte order), a shuffle repeats row
// k's byte over the 8 pixel bytes of its cell, and a test against each pixel's bit
// makes the pixel's mask. gcc and clang turn the shuffle into the machine's own
// (pshufb on x86, tbl on arm) with no intrinsics here.
// (The helpers pass 32- and 64-byte vectors by value; they are inlined into the loops, so the
// calling convention gcc warns of never comes into play. gcc warns at the end of the
// file, so the warning is off from here on.)
#pragma GCC diagnostic ignored "-Wpsabi"
using Bytes32 = uint8_t __attribute__((vector_size(32)));
using Words16 = uint16_t __attribute__((vector_size(32)));
using Bytes16 = uint8_t __attribute__((vector_size(16)));

constexpr Bytes32 kPixelBits = {0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1, 0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1,
                                0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1, 0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1};
// 16-bit pixels: the glyph byte repeated in both bytes of every pixel word.
constexpr Words16 kPixelBits16 = {0x8080, 0x4040, 0x2020, 0x1010, 0x0808, 0x0404, 0x0202, 0x0101,
                                  0x8080, 0x4040, 0x2020, 0x1010, 0x0808, 0x0404, 0x0202, 0x0101};

// The helpers are inlined into each loop (and into each of its machine clones, so
// that they are compiled for the clone's vectors).
#define BEVEL_INLINE inline __attribute__((always_inline))

using Bytes64 = uint8_t __attribute__((vector_size(64)));
using Quad2 = uint64_t __attribute__((vector_size(64)));
constexpr Bytes64 kPixelBits64 = {
    0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1, 0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1, 0x80, 0x40, 0x20, 0x10, 8, 4,
    2,    1,    0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1, 0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1, 0x80, 0x40, 0x20, 0x10,
    8,    4,    2,    1,    0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1, 0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1};

// Row K of eight cells, from their eight-row words side by side.
template <int K>
BEVEL_INLINE Bytes64 row_of_eight(Bytes64 rows) {
#define BEVEL_CELL(Q) 8 * Q + K, 8 * Q + K, 8 * Q + K, 8 * Q + K, 8 * Q + K, 8 * Q + K, 8 * Q + K, 8 * Q + K
  return __builtin_shufflevector(rows, rows, BEVEL_CELL(0), BEVEL_CELL(1), BEVEL_CELL(2), BEVEL_CELL(3), BEVEL_CELL(4),
                                 BEVEL_CELL(5), BEVEL_CELL(6), BEVEL_CELL(7));
#undef BEVEL_CELL
}

template <int K>
BEVEL_INLINE void eight_cells_rows(uint8_t* row, intptr_t pitch, Bytes64 rows, Bytes64 fg, Bytes64 bg) {
  if constexpr (K < 8) {
    const Bytes64 out = (row_of_eight<K>(rows) & kPixelBits64) == kPixelBits64 ? fg : bg;
    std::memcpy(row, &out, sizeof out);
    eight_cells_rows<K + 1>(row + pitch, pitch, rows, fg, bg);
  }
}

template <int K>
BEVEL_INLINE void eight_cells_group(uint8_t* line, intptr_t pitch, const uint8_t* const* g, int base, Bytes64 fg,
                                    Bytes64 bg) {
  const Bytes64 rows = reinterpret_cast<Bytes64>(Quad2{load8(g[0] + base), load8(g[1] + base), load8(g[2] + base),
                                                       load8(g[3] + base), load8(g[4] + base), load8(g[5] + base),
                                                       load8(g[6] + base), load8(g[7] + base)});
  eight_cells_rows<K>(line + (base + K) * pitch, pitch, rows, fg, bg);
}

// Row K of four cells, from their eight-row words side by side.
template <int K>
BEVEL_INLINE Bytes32 row_of_four(Bytes32 rows) {
  return __builtin_shufflevector(rows, rows, K, K, K, K, K, K, K, K, 8 + K, 8 + K, 8 + K, 8 + K, 8 + K, 8 + K, 8 + K,
                                 8 + K, 16 + K, 16 + K, 16 + K, 16 + K, 16 + K, 16 + K, 16 + K, 16 + K, 24 + K, 24 + K,
                                 24 + K, 24 + K, 24 + K, 24 + K, 24 + K, 24 + K);
}
// Row K of two cells in 16-bit pixels: each byte twice over.
template <int K>
BEVEL_INLINE Bytes32 row_of_two(Bytes16 rows) {
  return __builtin_shufflevector(rows, rows, K, K, K, K, K, K, K, K, K, K, K, K, K, K, K, K, 8 + K, 8 + K, 8 + K,
                                 8 + K, 8 + K, 8 + K, 8 + K, 8 + K, 8 + K, 8 + K, 8 + K, 8 + K, 8 + K, 8 + K, 8 + K,
                                 8 + K);
}

// Rows K..7 of a group of eight rows, each painted as bg where a bit is clear and fg
// where it is set, from frame row `row`.
template <int K>
BEVEL_INLINE void four_cells_rows(uint8_t* row, intptr_t pitch, Bytes32 rows, Bytes32 fg, Bytes32 bg) {
  if constexpr (K < 8) {
    const Bytes32 out = (row_of_four<K>(rows) & kPixelBits) == kPixelBits ? fg : bg;
    std::memcpy(row, &out, sizeof out);
    four_cells_rows<K + 1>(row + pitch, pitch, rows, fg, bg);
  }
}
template <int K>
BEVEL_INLINE void two_cells16_rows(uint8_t* row, intptr_t pitch, Bytes16 rows, Words16 fg, Words16 bg) {
  if constexpr (K < 8) {
    const Words16 out = (reinterpret_cast<Words16>(row_of_two<K>(rows)) & kPixelBits16) == kPixelBits16 ? fg : bg;
    std::memcpy(row, &out, sizeof out);
    two_cells16_rows<K + 1>(row + pitch, pitch, rows, fg, bg);
  }
}

// Four cells of 16-bit pixels in a 64-byte vector, a 16-byte lane a cell: the cell's
// eight-row word twice in its lane, so that a shuffle within lanes repeats row K's byte
// over the cell's 16 bytes; each byte of a pixel tests the pixel's bit, and the pixel
// bytes are chosen from the colours' bytes.
constexpr Bytes64 kPixelBits16x4 = {
    0x80, 0x80, 0x40, 0x40, 0x20, 0x20, 0x10, 0x10, 8, 8, 4, 4, 2, 2, 1, 1, 0x80, 0x80, 0x40, 0x40, 0x20, 0x20,
    0x10, 0x10, 8,    8,    4,    4,    2,    2,    1, 1, 0x80, 0x80, 0x40, 0x40, 0x20, 0x20, 0x10, 0x10, 8, 8,
    4,    4,    2,    2,    1,    1,    0x80, 0x80, 0x40, 0x40, 0x20, 0x20, 0x10, 0x10, 8, 8, 4, 4, 2, 2, 1, 1};

template <int K>
BEVEL_INLINE Bytes64 row_of_four16(Bytes64 rows) {
#define BEVEL_CELL(C) 16 * C + K, 16 * C + K, 16 * C + K, 16 * C + K, 16 * C + K, 16 * C + K, 16 * C + K, 16 * C + K, \
                      16 * C + K, 16 * C + K, 16 * C + K, 16 * C + K, 16 * C + K, 16 * C + K, 16 * C + K, 16 * C + K
  return __builtin_shufflevector(rows, rows, BEVEL_CELL(0), BEVEL_CELL(1), BEVEL_CELL(2), BEVEL_CELL(3));
#undef BEVEL_CELL
}

template <int K>
BEVEL_INLINE void four_cells16_rows(uint8_t* row, intptr_t pitch, Bytes64 rows, Bytes64 fg, Bytes64 bg) {
  if constexpr (K < 8) {
    const Bytes64 out = (row_of_four16<K>(rows) & kPixelBits16x4) == kPixelBits16x4 ? fg : bg;
    std::memcpy(row, &out, sizeof out);
    four_cells16_rows<K + 1>(row + pitch, pitch, rows, fg, bg);
  }
}
template <int K>
BEVEL_INLINE void four_cells16_group(uint8_t* line, intptr_t pitch, const uint8_t* const* g, int base, Bytes64 fg,
                                     Bytes64 bg) {
  const uint64_t r0 = load8(g[0] + base), r1 = load8(g[1] + base), r2 = load8(g[2] + base), r3 = load8(g[3] + base);
  const Bytes64 rows = reinterpret_cast<Bytes64>(Quad2{r0, r0, r1, r1, r2, r2, r3, r3});
  four_cells16_rows<K>(line + (base + K) * pitch, pitch, rows, fg, bg);
}

// The group of eight rows from glyph row `base` of four cells (two in 16 bits), its
// rows K..7 painted.
template <int K>
BEVEL_INLINE void four_cells_group(uint8_t* line, intptr_t pitch, const uint8_t* const* g, int base, Bytes32 fg,
                                   Bytes32 bg) {
  const Bytes32 rows =
      reinterpret_cast<Bytes32>(Quad{load8(g[0] + base), load8(g[1] + base), load8(g[2] + base), load8(g[3] + base)});
  four_cells_rows<K>(line + (base + K) * pitch, pitch, rows, fg, bg);
}
template <int K>
BEVEL_INLINE void two_cells16_group(uint8_t* line, intptr_t pitch, const uint8_t* const* g, int base, Words16 fg,
                                    Words16 bg) {
  using Pair = uint64_t __attribute__((vector_size(16)));
  const Bytes16 rows = reinterpret_cast<Bytes16>(Pair{load8(g[0] + base), load8(g[1] + base)});
  two_cells16_rows<K>(line + (base + K) * pitch, pitch, rows, fg, bg);
}

// A glyph's rows go in groups of eight; the last group, of fewer rows, is read from
// the glyph's last eight so that nothing past the glyph is read, and painted from
// the row of it that the groups before have not: a switch on that row picks its
// straight-line code.
#define BEVEL_ROW_GROUPS(GROUP, ...)                                          \
  do {                                                                        \
    int r_ = 0;                                                               \
    for (; r_ + 8 <= h; r_ += 8) GROUP<0>(line, pitch, g, r_, __VA_ARGS__);   \
    switch (8 - (h - r_)) {                                                   \
      case 1: GROUP<1>(line, pitch, g, h - 8, __VA_ARGS__); break;            \
      case 2: GROUP<2>(line, pitch, g, h - 8, __VA_ARGS__); break;            \
      case 3: GROUP<3>(line, pitch, g, h - 8, __VA_ARGS__); break;            \
      case 4: GROUP<4>(line, pitch, g, h - 8, __VA_ARGS__); break;            \
      case 5: GROUP<5>(line, pitch, g, h - 8, __VA_ARGS__); break;            \
      case 6: GROUP<6>(line, pitch, g, h - 8, __VA_ARGS__); break;            \
      case 7: GROUP<7>(line, pitch, g, h - 8, __VA_ARGS__); break;            \
      default: break; /* no rows left */                                      \
    }                                                                         \
  } while (false)

// The words of rows base..base+7 of eight byte cells, a glyph's eight rows a quadword;
// of four 16-bit cells, each glyph's word twice.
template <class Glyphs>
BEVEL_INLINE Bytes64 eight_cells_words(const Glyphs& g, int base) {
  return reinterpret_cast<Bytes64>(Quad2{load8(g[0] + base), load8(g[1] + base), load8(g[2] + base),
                                         load8(g[3] + base), load8(g[4] + base), load8(g[5] + base),
                                         load8(g[6] + base), load8(g[7] + base)});
}
template <class Glyphs>
BEVEL_INLINE Bytes64 four_cells16_words(const Glyphs& g, int base) {
  const uint64_t r0 = load8(g[0] + base), r1 = load8(g[1] + base), r2 = load8(g[2] + base), r3 = load8(g[3] + base);
  return reinterpret_cast<Bytes64>(Quad2{r0, r0, r1, r1, r2, r2, r3, r3});
}

// A step of cells of 8 to 16 rows from its two words, rows 0-7 and the last eight: the
// last word painted from the first of its rows the first has not (a switch on it picks
// the straight-line code; none for cells of eight rows).
#define BEVEL_TWO_WORDS(ROWS, line, pitch, h, lo, hi, fg, bg)                         \
  do {                                                                              \
    ROWS<0>(line, pitch, lo, fg, bg);                                               \
    switch (16 - (h)) {                                                             \
      case 0: ROWS<0>((line) + 8 * (pitch), pitch, hi, fg, bg); break;              \
      case 1: ROWS<1>((line) + 8 * (pitch), pitch, hi, fg, bg); break;              \
      case 2: ROWS<2>((line) + 8 * (pitch), pitch, hi, fg, bg); break;              \
      case 3: ROWS<3>((line) + 8 * (pitch), pitch, hi, fg, bg); break;              \
      case 4: ROWS<4>((line) + 8 * (pitch), pitch, hi, fg, bg); break;              \
      case 5: ROWS<5>((line) + 8 * (pitch), pitch, hi, fg, bg); break;              \
      case 6: ROWS<6>((line) + 8 * (pitch), pitch, hi, fg, bg); break;              \
      case 7: ROWS<7>((line) + 8 * (pitch), pitch, hi, fg, bg); break;              \
      default: break; /* eight rows: the first word was all */                      \
    }                                                                               \
  } while (false)

// Steps of 64-byte vectors over cells of 8 to 16 rows, `cells` a step, each step's
// glyphs loaded before the stores of the step before (in program order after them,
// the loads waited for those stores); `i` becomes the cells painted. (A macro, as the
// row groups': no vector crosses a call into the machine clones.)
#define BEVEL_PIPELINED_STEPS(WORDS, ROWS, cells, fg, bg)                                     \
  do {                                                                                      \
    if (count < (cells)) break;                                                             \
    Bytes64 lo = WORDS(glyphs, 0), hi = WORDS(glyphs, h - 8);                                \
    for (i = (cells); i + (cells) <= count; i += (cells), line += 64) {                     \
      const Bytes64 next_lo = WORDS(glyphs + i, 0), next_hi = WORDS(glyphs + i, h - 8);      \
      BEVEL_TWO_WORDS(ROWS, line, pitch, h, lo, hi, fg, bg);                                 \
      lo = next_lo, hi = next_hi;                                                           \
    }                                                                                       \
    BEVEL_TWO_WORDS(ROWS, line, pitch, h, lo, hi, fg, bg);                                   \
    line += 64;                                                                             \
  } while (false)

// Cells 8 pixels wide, at least 8 and at most kBlankRows rows, in a byte frame: eight
// cells a step (a 64-byte vector a row of them), then four.
template <class Glyphs>
BEVEL_GLYPH_CLONES void opaque_run8_vector(uint8_t* line, intptr_t pitch, const Glyphs& glyphs, int count,
                                           int h, uint64_t fg_bytes, uint64_t bg_bytes) {
  const Bytes32 fg = reinterpret_cast<Bytes32>(Quad{fg_bytes, fg_bytes, fg_bytes, fg_bytes});
  const Bytes32 bg = reinterpret_cast<Bytes32>(Quad{bg_bytes, bg_bytes, bg_bytes, bg_bytes});
  int i = 0;
  {
    const Bytes64 fg8 = reinterpret_cast<Bytes64>(Quad2{fg_bytes, fg_bytes, fg_bytes, fg_bytes, fg_bytes, fg_bytes,
                                                        fg_bytes, fg_bytes});
    const Bytes64 bg8 = reinterpret_cast<Bytes64>(Quad2{bg_bytes, bg_bytes, bg_bytes, bg_bytes, bg_bytes, bg_bytes,
                                                        bg_bytes, bg_bytes});
    if (h <= 16) BEVEL_PIPELINED_STEPS(eight_cells_words, eight_cells_rows, 8, fg8, bg8);
    for (; i + 8 <= count; i += 8, line += 64) {
      const uint8_t* g[8];
      for (int j = 0; j < 8; ++j) g[j] = glyphs[i + j];
      BEVEL_ROW_GROUPS(eight_cells_group, fg8, bg8);
    }
  }
  for (; i + 4 <= count; i += 4, line += 32) {
    const uint8_t* g[4] = {glyphs[i], glyphs[i + 1], glyphs[i + 2], glyphs[i + 3]};
    BEVEL_ROW_GROUPS(four_cells_group, fg, bg);
  }
  for (; i < count; ++i, line += 8) {
    draw_opaque_cell8(line, pitch, glyphs[i], h, fg_bytes, bg_bytes);
  }
}

// The same in a 16-bit frame: four cells a step, then two.
template <class Glyphs>
BEVEL_GLYPH_CLONES void opaque_run16_vector(uint8_t* line, intptr_t pitch, const Glyphs& glyphs, int count,
                                            int h, uint64_t fg_words, uint64_t bg_words) {
  const Words16 fg = reinterpret_cast<Words16>(Quad{fg_words, fg_words, fg_words, fg_words});
  const Words16 bg = reinterpret_cast<Words16>(Quad{bg_words, bg_words, bg_words, bg_words});
  int i = 0;
  {
    const Bytes64 fg4 = reinterpret_cast<Bytes64>(Quad2{fg_words, fg_words, fg_words, fg_words, fg_words, fg_words,
                                                        fg_words, fg_words});
    const Bytes64 bg4 = reinterpret_cast<Bytes64>(Quad2{bg_words, bg_words, bg_words, bg_words, bg_words, bg_words,
                                                        bg_words, bg_words});
    if (h <= 16) BEVEL_PIPELINED_STEPS(four_cells16_words, four_cells16_rows, 4, fg4, bg4);
    for (; i + 4 <= count; i += 4, line += 64) {
      const uint8_t* g[4] = {glyphs[i], glyphs[i + 1], glyphs[i + 2], glyphs[i + 3]};
      BEVEL_ROW_GROUPS(four_cells16_group, fg4, bg4);
    }
  }
  for (; i + 2 <= count; i += 2, line += 32) {
    const uint8_t* g[2] = {glyphs[i], glyphs[i + 1]};
    BEVEL_ROW_GROUPS(two_cells16_group, fg, bg);
  }
  if (i < count) draw_opaque_cell16(line, pitch, glyphs[i], h, fg_words, bg_words);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// x86 with AVX-512's bit shuffle: eight cells a step, one instruction turning a row of
// the eight glyph bytes into the 64-pixel mask and one choosing each pixel's colour.
// Glyph q's eight-row word is quadword q; pixel p of row k is bit 8k + 7 - p of it.
#define BEVEL_BITSHUFFLE __attribute__((target("avx512f,avx512bw,avx512vl,avx512bitalg")))

BEVEL_BITSHUFFLE inline __m512i eight_rows(const uint8_t* const* g, int base) {
  return _mm512_set_epi64(load8(g[7] + base), load8(g[6] + base), load8(g[5] + base), load8(g[4] + base),
                          load8(g[3] + base), load8(g[2] + base), load8(g[1] + base), load8(g[0] + base));
}

BEVEL_BITSHUFFLE inline __m512i row_bits(int k) {
  const auto b = static_cast<long long>(8 * k);
  const long long q = (b + 7) | (b + 6) << 8 | (b + 5) << 16 | (b + 4) << 24 | (b + 3) << 32 | (b + 2) << 40 |
                      (b + 1) << 48 | b << 56;
  return _mm512_set1_epi64(q);
}

// One row of eight cells from its 64-pixel mask.
template <int bpp>
BEVEL_BITSHUFFLE BEVEL_INLINE void bitshuffle_row(uint8_t* row, __mmask64 set, const __m512i& fg, const __m512i& bg) {
  if constexpr (bpp == 1) {
    _mm512_storeu_si512(row, _mm512_mask_blend_epi8(set, bg, fg));
  } else {
    _mm512_storeu_si512(row, _mm512_mask_blend_epi16(static_cast<__mmask32>(set), bg, fg));
    _mm512_storeu_si512(row + 64, _mm512_mask_blend_epi16(static_cast<__mmask32>(set >> 32), bg, fg));
  }
}

// Rows k0..7 of the eight cells' eight-row words `rows`, from frame row `row`.
template <int bpp>
BEVEL_BITSHUFFLE inline void eight_cells_rows(uint8_t* row, intptr_t pitch, __m512i rows, int k0, const __m512i* bits,
                                              __m512i fg, __m512i bg) {
  for (int k = k0; k < 8; ++k, row += pitch) {
    bitshuffle_row<bpp>(row, _mm512_bitshuffle_epi64_mask(rows, bits[k]), fg, bg);
  }
}

// Four glyphs of H rows (8 to 16) in the four 16-byte lanes, each read in one load of
// its H bytes (the load masked to them, so nothing past the glyph is touched).
template <int H, class Glyphs>
BEVEL_BITSHUFFLE BEVEL_INLINE __m512i four_glyphs(Glyphs g) {
  constexpr auto kRows = static_cast<__mmask16>(H == 16 ? 0xFFFF : (1u << H) - 1);
  __m512i v = _mm512_castsi128_si512(_mm_maskz_loadu_epi8(kRows, g[0]));
  v = _mm512_inserti32x4(v, _mm_maskz_loadu_epi8(kRows, g[1]), 1);
  v = _mm512_inserti32x4(v, _mm_maskz_loadu_epi8(kRows, g[2]), 2);
  return _mm512_inserti32x4(v, _mm_maskz_loadu_epi8(kRows, g[3]), 3);
}

// The words of N groups of eight cells: rows 0-7 of a group's eight glyphs in lo[n], one
// glyph a quadword, and rows 8-15 in hi[n] (for cells of more than eight rows).
template <int H, int N, class Glyphs>
BEVEL_BITSHUFFLE BEVEL_INLINE void gather_groups(Glyphs glyphs, __m512i* lo, __m512i* hi) {
  const __m512i first_words = _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0);
  const __m512i second_words = _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1);
  for (int n = 0; n < N; ++n) {
    const __m512i a = four_glyphs<H>(glyphs + 8 * n), b = four_glyphs<H>(glyphs + 8 * n + 4);
    lo[n] = _mm512_permutex2var_epi64(a, first_words, b);
    hi[n] = H > 8 ? _mm512_permutex2var_epi64(a, second_words, b) : _mm512_setzero_si512();
  }
}

// N groups of eight cells side by side from their words, their rows painted together:
// each row's N stores are independent of one another, so the machine overlaps one
// group's masks and stores with the other's. In a byte frame two groups a step paint
// a 40-glyph string 5-20 % faster than one (measured); three or more were no faster
// again. In a 16-bit frame two were slower while each step's loads waited for the
// stores before them; with the loads ahead (below) two are 1.1-1.2 x faster there too.
template <int bpp, int H, int N>
BEVEL_BITSHUFFLE BEVEL_INLINE void paint_groups(uint8_t* line, intptr_t pitch, const __m512i* lo, const __m512i* hi,
                                                const __m512i* bits, const __m512i& fg, const __m512i& bg) {
  uint8_t* row = line;
  for (int k = 0; k < 8; ++k, row += pitch) {
    for (int n = 0; n < N; ++n) {
      bitshuffle_row<bpp>(row + 64 * bpp * n, _mm512_bitshuffle_epi64_mask(lo[n], bits[k]), fg, bg);
    }
  }
  if constexpr (H > 8) {
    for (int k = 0; k < H - 8; ++k, row += pitch) {
      for (int n = 0; n < N; ++n) {
        bitshuffle_row<bpp>(row + 64 * bpp * n, _mm512_bitshuffle_epi64_mask(hi[n], bits[k]), fg, bg);
      }
    }
  }
}

// The usual heights (8, 14, 16 rows: at most two words a glyph) in straight lines: the
// eight glyphs' words of a group sorted into its two groups of rows by two permutes.
// The glyphs of each step are loaded before the stores of the step before: in program
// order after them, their loads waited for those stores to drain, and the step's
// masks for the loads (the painter alone got 1.08-1.25 x faster, measured side by
// side in one process).
template <int bpp, int H, class Glyphs>
BEVEL_BITSHUFFLE void opaque_run_bitshuffle_short(uint8_t* line, intptr_t pitch, const Glyphs& glyphs,
                                                  int count, uint64_t fg_word, uint64_t bg_word) {
  static_assert(H >= 8 && H <= 16);
  constexpr int N = 2;  // groups of eight cells a step; a run of 8-15 cells paints one
  const __m512i fg = _mm512_set1_epi64(static_cast<long long>(fg_word));
  const __m512i bg = _mm512_set1_epi64(static_cast<long long>(bg_word));
  __m512i bits[8];
  for (int k = 0; k < 8; ++k) bits[k] = row_bits(k);
  int i = 0;
  if (count >= 8 * N) {
    __m512i lo[N], hi[N];
    gather_groups<H, N>(glyphs, lo, hi);
    for (i = 8 * N; i + 8 * N <= count; i += 8 * N, line += 64 * bpp * N) {
      __m512i next_lo[N], next_hi[N];
      gather_groups<H, N>(glyphs + i, next_lo, next_hi);
      paint_groups<bpp, H, N>(line, pitch, lo, hi, bits, fg, bg);
      for (int n = 0; n < N; ++n) lo[n] = next_lo[n], hi[n] = next_hi[n];
    }
    if (i + 8 <= count) {  // a group of eight left: its glyphs too before the last stores
      __m512i last_lo[1], last_hi[1];
      gather_groups<H, 1>(glyphs + i, last_lo, last_hi);
      paint_groups<bpp, H, N>(line, pitch, lo, hi, bits, fg, bg);
      paint_groups<bpp, H, 1>(line + 64 * bpp * N, pitch, last_lo, last_hi, bits, fg, bg);
      i += 8, line += 64 * bpp * (N + 1);
    } else {
      paint_groups<bpp, H, N>(line, pitch, lo, hi, bits, fg, bg);
      line += 64 * bpp * N;
    }
  } else if (count >= 8) {  // a run of 8-15 cells: one group of eight
    __m512i lo[1], hi[1];
    gather_groups<H, 1>(glyphs, lo, hi);
    paint_groups<bpp, H, 1>(line, pitch, lo, hi, bits, fg, bg);
    i = 8, line += 64 * bpp;
  }
  if (i == count) return;
  if constexpr (bpp == 1) {
    opaque_run8_vector(line, pitch, glyphs + i, count - i, H, fg_word, bg_word);
  } else {
    opaque_run16_vector(line, pitch, glyphs + i, count - i, H, fg_word, bg_word);
  }
}

// Every other height from 8 to kBlankRows rows.
template <int bpp, class Glyphs>
BEVEL_BITSHUFFLE void opaque_run_bitshuffle_any(uint8_t* line, intptr_t pitch, const Glyphs& glyphs, int count,
                                                int h, uint64_t fg_word, uint64_t bg_word) {
  const __m512i fg = _mm512_set1_epi64(static_cast<long long>(fg_word));
  const __m512i bg = _mm512_set1_epi64(static_cast<long long>(bg_word));
  __m512i bits[8];
  for (int k = 0; k < 8; ++k) bits[k] = row_bits(k);
  const int whole = h / 8 * 8, base = h - 8, k0 = whole - base;  // the last group's rows k0..7, when h % 8 != 0
  const uint8_t* g[8];
  int i = 0;
  for (; i + 8 <= count; i += 8, line += 64 * bpp) {
    for (int j = 0; j < 8; ++j) g[j] = glyphs[i + j];
    for (int r = 0; r < whole; r += 8) eight_cells_rows<bpp>(line + r * pitch, pitch, eight_rows(g, r), 0, bits, fg, bg);
    if (whole != h) eight_cells_rows<bpp>(line + whole * pitch, pitch, eight_rows(g, base), k0, bits, fg, bg);
  }
  if (i == count) return;
  if constexpr (bpp == 1) {
    opaque_run8_vector(line, pitch, glyphs + i, count - i, h, fg_word, bg_word);
  } else {
    opaque_run16_vector(line, pitch, glyphs + i, count - i, h, fg_word, bg_word);
  }
}

// The choice of loop by height is made before the call, so that the usual heights'
// loops start without the frame of the loop of any height.
template <int bpp, class Glyphs>
void opaque_run_bitshuffle(uint8_t* line, intptr_t pitch, const Glyphs& glyphs, int count, int h, uint64_t fg_word,
                           uint64_t bg_word) {
  switch (h) {
    case 8: return opaque_run_bitshuffle_short<bpp, 8>(line, pitch, glyphs, count, fg_word, bg_word);
    case 14: return opaque_run_bitshuffle_short<bpp, 14>(line, pitch, glyphs, count, fg_word, bg_word);
    case 16: return opaque_run_bitshuffle_short<bpp, 16>(line, pitch, glyphs, count, fg_word, bg_word);
  }
  opaque_run_bitshuffle_any<bpp>(line, pitch, glyphs, count, h, fg_word, bg_word);
}

// Found once, as the program starts: a flag read in every run, with no first-call guard
// (whose call of the set-up cost every run a frame). Before that (drawing from another
// file's start-up code) it is false, which gives the portable loops, the same pixels.
const bool kHasBitshuffle = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512bitalg");
}();
bool has_bitshuffle() { return kHasBitshuffle; }
#endif

// Whether the machine has a byte shuffle the vector loops become (x86's SSSE3 and
// later, arm's NEON): without one, a shuffle is a byte at a time and the table is faster.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
const bool kHasByteShuffle = [] {  // found once, as kHasBitshuffle
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3");
}();
#endif
bool has_byte_shuffle() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  return kHasByteShuffle;
#elif defined(__aarch64__) || defined(__ARM_NEON)
  return true;
#else
  return false;
#endif
}

// Cells of other heights, or a machine without a byte shuffle, in a byte frame: the
// table, a cell at a time. Out of line, so that the choice of loop below is calls
// alone and needs no frame of its own.
template <class Glyphs>
[[gnu::noinline]] void opaque_run8_any_height(uint8_t* line, intptr_t pitch, const Glyphs& glyphs, int count, int h,
                                             uint64_t fg, uint64_t bg) {
  for (int i = 0; i < count; ++i, line += 8) {
    if (const uint8_t* g = glyphs.raw(i); g != nullptr) {
      draw_opaque_cell8(line, pitch, g, h, fg, bg);
      continue;
    }
    uint8_t* row = line;
    for (int r = 0; r < h; ++r, row += pitch) std::memcpy(row, &bg, 8);
  }
}

// Cells of other heights in a 16-bit frame, or a machine without a byte shuffle: two
// cells a step through the table, a glyph byte two words of pixels.
template <class Glyphs>
BEVEL_GLYPH_CLONES void opaque_run16(uint8_t* line, intptr_t pitch, const Glyphs& glyphs, int count, int h,
                                     uint64_t fg, uint64_t bg) {
  const uint64_t flip = fg ^ bg;
  const Quad flips = {flip, flip, flip, flip}, bgs = {bg, bg, bg, bg};
  int i = 0;
  for (; i + 2 <= count; i += 2, line += 32) {
    const uint8_t* g0 = glyphs.raw(i);
    const uint8_t* g1 = glyphs.raw(i + 1);
    uint8_t* row = line;
    for (int r = 0; r < h; ++r, row += pitch) {
      const auto& m0 = kPixel16Masks[g0 != nullptr ? g0[r] : 0];
      const auto& m1 = kPixel16Masks[g1 != nullptr ? g1[r] : 0];
      const Quad out = (Quad{m0[0], m0[1], m1[0], m1[1]} & flips) ^ bgs;
      std::memcpy(row, &out, sizeof out);
    }
  }
  if (i < count) {
    if (const uint8_t* g = glyphs.raw(i); g != nullptr) return draw_opaque_cell16(line, pitch, g, h, fg, bg);
    for (int r = 0; r < h; ++r, line += pitch) {
      std::memcpy(line, &bg, 8);
      std::memcpy(line + 8, &bg, 8);
    }
  }
}

// An opaque run of 8-pixel cells; the colours are pixel bytes or words repeated over
// 8 bytes.
template <class Glyphs>
void opaque_run(int bpp, uint8_t* line, intptr_t pitch, const Glyphs& glyphs, int count, int h, uint64_t fg,
                uint64_t bg, GlyphPath path) {
  if (h >= 8 && h <= kBlankRows) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (path == GlyphPath::best && has_bitshuffle()) {
      if (bpp == 1) return opaque_run_bitshuffle<1>(line, pitch, glyphs, count, h, fg, bg);
      return opaque_run_bitshuffle<2>(line, pitch, glyphs, count, h, fg, bg);
    }
#endif
    if (has_byte_shuffle()) {
      if (bpp == 1) return opaque_run8_vector(line, pitch, glyphs, count, h, fg, bg);
      return opaque_run16_vector(line, pitch, glyphs, count, h, fg, bg);
    }
  }
  (void)path;
  if (bpp == 1) return opaque_run8_any_height(line, pitch, glyphs, count, h, fg, bg);
  opaque_run16(line, pitch, glyphs, count, h, fg, bg);
}

void blank_cell(const GrFrame& f, int x, int y, int w, int h, int bg, uint32_t pixel_mask) {
  const Paint p = paint_of(bg, f.bytes_per_pixel == 2 ? 0x7FFFu : pixel_mask);
  if (!paint_is_noop(p, f.bytes_per_pixel == 2 ? 0x7FFFu : pixel_mask)) fill_rect(f, x, y, w, h, p);
}

}  // namespace

void draw_glyph_run(const GrFrame& f, int x, int y, int w, int h, const uint8_t* const* glyphs, int count, int fg,
                    int bg, uint32_t pixel_mask, GlyphPath path) {
  if (const OpaqueCells o = opaque_cells(f, x, y, w, fg, bg, pixel_mask); o.line != nullptr)
    return opaque_run(o.bpp, o.line, f.pitch, GlyphList{glyphs}, count, h, o.fg, o.bg, path);
  if (f.bytes_per_pixel == 1 && w == 8 && (fg & GrCMODEMASK) == 0 && bg == ColorNone) {
    constexpr uint64_t kBytes = 0x0101010101010101ull;
    uint8_t* line = f.data + static_cast<intptr_t>(y) * f.pitch + x;
    const uint64_t fg_bytes = (static_cast<uint32_t>(fg) & pixel_mask & 0xFF) * kBytes;
    for (int i = 0; i < count; ++i, line += 8) {
      if (glyphs[i] != nullptr) draw_transparent_cell8(line, f.pitch, glyphs[i], h, fg_bytes);
    }
    return;
  }
  for (int i = 0; i < count; ++i, x += w) {
    if (glyphs[i] != nullptr) {
      draw_glyph(f, x, y, w, h, glyphs[i], fg, bg, pixel_mask);
    } else {
      blank_cell(f, x, y, w, h, bg, pixel_mask);
    }
  }
}

void opaque_code_run(int bpp, uint8_t* line, intptr_t pitch, const GlyphCodes& cells, int count, int h, uint64_t fg,
                     uint64_t bg, GlyphPath path) {
  opaque_run(bpp, line, pitch, cells, count, h, fg, bg, path);
}

void draw_codes_as_list(const GrFrame& f, int x, int y, int w, int h, const GlyphCodes& cells, int count, int fg,
                        int bg, uint32_t pixel_mask, GlyphPath path) {
  constexpr int kGroup = 64;
  const uint8_t* glyphs[kGroup];
  for (int done = 0; done < count; done += kGroup, x += kGroup * w) {
    const int n = std::min(kGroup, count - done);
    for (int i = 0; i < n; ++i) glyphs[i] = cells.raw(done + i);
    draw_glyph_run(f, x, y, w, h, glyphs, n, fg, bg, pixel_mask, path);
  }
}

}  // namespace bevel::kit
