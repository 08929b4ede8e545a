#include "kit/draw/glyph.h"

#include <array>
#include <bit>
#include <cstring>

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
  if (f.bytes_per_pixel == 1 && fg.paint.op == WriteOp::replace && bg.paint.op == WriteOp::replace) {
    for (int r = 0; r < h; ++r, line += f.pitch, bits += row_bytes) {
      opaque_row8(line, bits, whole, fg.word, bg.word);
      pixel_bits(f, x, y + r, whole * 8, w, bits, fg, bg);
    }
    return;
  }
  for (int r = 0; r < h; ++r, line += f.pitch, bits += row_bytes) {
    if (f.bytes_per_pixel == 1) {
      general_row8(line, bits, whole, fg, bg);
    } else {
      general_row16(line, bits, whole, fg, bg);
    }
    if (whole * 8 != w) pixel_bits(f, x, y + r, whole * 8, w, bits, fg, bg);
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

// Glyph runs go four cells (two in a 16-bit frame) at a time, row by row: one 32-byte
// store paints a row of the four, where the cell loop stores 8 bytes a glyph row.
// (gcc gives x86 an AVX2 clone of these loops; elsewhere the vectors are the machine's
// own or pairs of them.)
#if defined(__clang__)
#define BEVEL_GLYPH_CLONES
#else
#if defined(__x86_64__) || defined(__i386__)
#define BEVEL_GLYPH_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define BEVEL_GLYPH_CLONES
#endif
#endif

using Quad = uint64_t __attribute__((vector_size(32)));

inline const uint8_t* bits_or_blank(const uint8_t* bits) { return bits != nullptr ? bits : kBlankBits; }

template <int H>
BEVEL_GLYPH_CLONES void opaque_run8(uint8_t* line, intptr_t pitch, const uint8_t* const* glyphs, int count,
                                    uint64_t flip, uint64_t bg) {
  static_assert(H <= kBlankRows);
  const Quad flips = {flip, flip, flip, flip}, bgs = {bg, bg, bg, bg};
  int i = 0;
  for (; i + 4 <= count; i += 4, line += 32) {
    const uint8_t* g0 = bits_or_blank(glyphs[i]);
    const uint8_t* g1 = bits_or_blank(glyphs[i + 1]);
    const uint8_t* g2 = bits_or_blank(glyphs[i + 2]);
    const uint8_t* g3 = bits_or_blank(glyphs[i + 3]);
    uint8_t* row = line;
    for (int r = 0; r < H; ++r, row += pitch) {
      const Quad m = {kByteMasks[g0[r]], kByteMasks[g1[r]], kByteMasks[g2[r]], kByteMasks[g3[r]]};
      const Quad out = (m & flips) ^ bgs;
      std::memcpy(row, &out, sizeof out);
    }
  }
  for (; i < count; ++i, line += 8) opaque_cell8_rows<H>(line, pitch, bits_or_blank(glyphs[i]), flip, bg);
}

// The same in a 16-bit frame, any height: a glyph byte is two words of pixels.
BEVEL_GLYPH_CLONES void opaque_run16(uint8_t* line, intptr_t pitch, const uint8_t* const* glyphs, int count, int h,
                                     uint64_t fg, uint64_t bg) {
  const uint64_t flip = fg ^ bg;
  const Quad flips = {flip, flip, flip, flip}, bgs = {bg, bg, bg, bg};
  int i = 0;
  for (; i + 2 <= count; i += 2, line += 32) {
    const uint8_t* g0 = glyphs[i];
    const uint8_t* g1 = glyphs[i + 1];
    uint8_t* row = line;
    for (int r = 0; r < h; ++r, row += pitch) {
      const auto& m0 = kPixel16Masks[g0 != nullptr ? g0[r] : 0];
      const auto& m1 = kPixel16Masks[g1 != nullptr ? g1[r] : 0];
      const Quad out = (Quad{m0[0], m0[1], m1[0], m1[1]} & flips) ^ bgs;
      std::memcpy(row, &out, sizeof out);
    }
  }
  if (i < count) {
    if (glyphs[i] != nullptr) return draw_opaque_cell16(line, pitch, glyphs[i], h, fg, bg);
    for (int r = 0; r < h; ++r, line += pitch) {
      std::memcpy(line, &bg, 8);
      std::memcpy(line + 8, &bg, 8);
    }
  }
}

void opaque_run8_any_height(uint8_t* line, intptr_t pitch, const uint8_t* const* glyphs, int count, int h,
                            uint64_t fg, uint64_t bg) {
  for (int i = 0; i < count; ++i, line += 8) {
    if (glyphs[i] != nullptr) {
      draw_opaque_cell8(line, pitch, glyphs[i], h, fg, bg);
      continue;
    }
    uint8_t* row = line;
    for (int r = 0; r < h; ++r, row += pitch) std::memcpy(row, &bg, 8);
  }
}

void blank_cell(const GrFrame& f, int x, int y, int w, int h, int bg, uint32_t pixel_mask) {
  const Paint p = paint_of(bg, f.bytes_per_pixel == 2 ? 0x7FFFu : pixel_mask);
  if (!paint_is_noop(p, f.bytes_per_pixel == 2 ? 0x7FFFu : pixel_mask)) fill_rect(f, x, y, w, h, p);
}

}  // namespace

void draw_glyph_run(const GrFrame& f, int x, int y, int w, int h, const uint8_t* const* glyphs, int count, int fg,
                    int bg, uint32_t pixel_mask) {
  if (f.bytes_per_pixel == 1 && w == 8 && (fg & GrCMODEMASK) == 0) {
    constexpr uint64_t kBytes = 0x0101010101010101ull;
    uint8_t* line = f.data + static_cast<intptr_t>(y) * f.pitch + x;
    const uint64_t fg_bytes = (static_cast<uint32_t>(fg) & pixel_mask & 0xFF) * kBytes;
    if ((bg & GrCMODEMASK) == 0) {
      const uint64_t bg_bytes = (static_cast<uint32_t>(bg) & pixel_mask & 0xFF) * kBytes;
      const uint64_t flip = fg_bytes ^ bg_bytes;
      switch (h) {
        case 8: return opaque_run8<8>(line, f.pitch, glyphs, count, flip, bg_bytes);
        case 14: return opaque_run8<14>(line, f.pitch, glyphs, count, flip, bg_bytes);
        case 16: return opaque_run8<16>(line, f.pitch, glyphs, count, flip, bg_bytes);
      }
      return opaque_run8_any_height(line, f.pitch, glyphs, count, h, fg_bytes, bg_bytes);
    }
    if (bg == ColorNone) {
      for (int i = 0; i < count; ++i, line += 8) {
        if (glyphs[i] != nullptr) draw_transparent_cell8(line, f.pitch, glyphs[i], h, fg_bytes);
      }
      return;
    }
  }
  if (f.bytes_per_pixel == 2 && w == 8 && ((fg | bg) & GrCMODEMASK) == 0) {
    constexpr uint64_t kWords = 0x0001000100010001ull;
    uint8_t* line = f.data + static_cast<intptr_t>(y) * f.pitch + static_cast<intptr_t>(x) * 2;
    return opaque_run16(line, f.pitch, glyphs, count, h, (static_cast<uint32_t>(fg) & 0x7FFF) * kWords,
                        (static_cast<uint32_t>(bg) & 0x7FFF) * kWords);
  }
  for (int i = 0; i < count; ++i, x += w) {
    if (glyphs[i] != nullptr) {
      draw_glyph(f, x, y, w, h, glyphs[i], fg, bg, pixel_mask);
    } else {
      blank_cell(f, x, y, w, h, bg, pixel_mask);
    }
  }
}

}  // namespace bevel::kit
