#include "kit/draw/glyph.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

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

// (Unused where the machine has no vector loops, as in the web build.)
[[maybe_unused]] inline uint64_t load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Bit expansion in the compiler's vector extension: eight rows of a glyph are one
// 8-byte word (byte k, row k, the same on either byte order), a shuffle repeats row
// k's byte over the pixel bytes of its cell, and a test against each pixel's bit
// makes the pixel's mask. gcc and clang turn the shuffle into the machine's own
// (pshufb on x86, tbl or dup on arm) with no intrinsics here, but only for vectors
// the machine has: a shuffle of a wider vector is done a byte at a time (some 60
// instructions a row of cells where the machine's vectors take five). So the loops
// are written for a vector width V and each machine runs them at its own: 16 bytes
// (arm's NEON, x86's SSSE3 with SSE4.1), 32 (AVX2) or 64 (AVX-512).
// (The helpers pass vectors by value; they are inlined into the loops, so the calling
// convention gcc warns of never comes into play. gcc warns at the end of the file, so
// the warning is off from here on.)
#pragma GCC diagnostic ignored "-Wpsabi"

// The helpers are inlined into each loop (and into each machine's copy of it, so that
// they are compiled for that machine's vectors).
#define BEVEL_INLINE inline __attribute__((always_inline))

// Cells of 8 pixels, `bpp` bytes a pixel, painted V bytes of a row at a time: V / 8
// cells a vector in a byte frame, V / 16 in a 16-bit frame. A cell's eight-row word
// sits in the first 8 bytes of its part of the vector (repeated over the part, which
// the shuffle never reads past).
template <int V>
struct VectorsOf;
#define BEVEL_VECTORS_OF(V)                                   \
  template <>                                                 \
  struct VectorsOf<V> {                                       \
    using Bytes = uint8_t __attribute__((vector_size(V)));    \
    using Words = uint64_t __attribute__((vector_size(V)));   \
  }
BEVEL_VECTORS_OF(16);
BEVEL_VECTORS_OF(32);
BEVEL_VECTORS_OF(64);
#undef BEVEL_VECTORS_OF

template <int V, int bpp>
struct CellVectors {
  using Bytes = typename VectorsOf<V>::Bytes;
  using Words = typename VectorsOf<V>::Words;
  static constexpr int kCellBytes = 8 * bpp;
  static constexpr int kCells = V / kCellBytes;
  static constexpr int kWords = V / 8;

  // Each pixel byte's bit of its glyph byte: pixel p of a cell is bit 0x80 >> p.
  template <size_t... J>
  static constexpr Bytes pixel_bits(std::index_sequence<J...>) {
    return Bytes{static_cast<uint8_t>(0x80 >> (J % kCellBytes / bpp))...};
  }
  static constexpr Bytes kPixelBits = pixel_bits(std::make_index_sequence<V>());

  // Row K of each cell's word over all of the cell's bytes.
  template <int K, size_t... J>
  static BEVEL_INLINE Bytes row_of(Bytes rows, std::index_sequence<J...>) {
    return __builtin_shufflevector(rows, rows, (kCellBytes * (J / kCellBytes) + K)...);
  }

  // The vector's words, each made whole at once (assigned one by one, they make a chain
  // of inserts, each waiting for the one before).
  template <size_t... E>
  static BEVEL_INLINE Bytes repeat(uint64_t word, std::index_sequence<E...>) {
    return reinterpret_cast<Bytes>(Words{(static_cast<void>(E), word)...});
  }
  static BEVEL_INLINE Bytes repeat(uint64_t word) { return repeat(word, std::make_index_sequence<kWords>()); }
  // Rows base..base+7 of the step's cells `g` (an array of glyphs or a glyph source).
  template <class G, size_t... E>
  static BEVEL_INLINE Bytes eight_rows(const G& g, int base, std::index_sequence<E...>) {
    return reinterpret_cast<Bytes>(Words{load8(g[E / bpp] + base)...});
  }
  template <class G>
  static BEVEL_INLINE Bytes eight_rows(const G& g, int base) {
    return eight_rows(g, base, std::make_index_sequence<kWords>());
  }

  // Rows K..7 of the group of eight rows `rows`, from frame row `row`.
  template <int K>
  static BEVEL_INLINE void paint_rows(uint8_t* row, intptr_t pitch, Bytes rows, Bytes fg, Bytes bg) {
    if constexpr (K < 8) {
      const Bytes out = (row_of<K>(rows, std::make_index_sequence<V>()) & kPixelBits) != 0 ? fg : bg;
      std::memcpy(row, &out, sizeof out);
      paint_rows<K + 1>(row + pitch, pitch, rows, fg, bg);
    }
  }

  // Rows k..7 of a group (none for k = 8), from frame row `row`: a switch on k picks
  // the straight-line code.
  static BEVEL_INLINE void paint_rows_from(int k, uint8_t* row, intptr_t pitch, Bytes rows, Bytes fg, Bytes bg) {
    switch (k) {
      case 0: return paint_rows<0>(row, pitch, rows, fg, bg);
      case 1: return paint_rows<1>(row, pitch, rows, fg, bg);
      case 2: return paint_rows<2>(row, pitch, rows, fg, bg);
      case 3: return paint_rows<3>(row, pitch, rows, fg, bg);
      case 4: return paint_rows<4>(row, pitch, rows, fg, bg);
      case 5: return paint_rows<5>(row, pitch, rows, fg, bg);
      case 6: return paint_rows<6>(row, pitch, rows, fg, bg);
      case 7: return paint_rows<7>(row, pitch, rows, fg, bg);
      default: return;  // no rows left
    }
  }

  // A glyph's rows go in groups of eight; the last group, of fewer rows, is read from
  // the glyph's last eight so that nothing past the glyph is read, and painted from
  // the row of it that the groups before have not.
  static BEVEL_INLINE void paint_cells(uint8_t* line, intptr_t pitch, const uint8_t* const* g, int h, Bytes fg,
                                       Bytes bg) {
    int r = 0;
    for (; r + 8 <= h; r += 8) paint_rows<0>(line + r * pitch, pitch, eight_rows(g, r), fg, bg);
    if (r < h) paint_rows_from(r - (h - 8), line + r * pitch, pitch, eight_rows(g, h - 8), fg, bg);
  }

  // A step of cells of 8 to 16 rows from its two groups of rows, 0-7 and the last
  // eight, the last painted from the first of its rows the first has not.
  static BEVEL_INLINE void paint_two_groups(uint8_t* line, intptr_t pitch, int h, Bytes lo, Bytes hi, Bytes fg,
                                            Bytes bg) {
    paint_rows<0>(line, pitch, lo, fg, bg);
    paint_rows_from(16 - h, line + 8 * pitch, pitch, hi, fg, bg);
  }

  // Cells at least 8 and at most kBlankRows rows high: kCells a step, the rest at half
  // the width, down to 16 bytes; a byte frame's last odd cell on its own. Cells of up
  // to 16 rows load each step's glyphs before the stores of the step before (in program
  // order after them, the loads waited for those stores: 1.1-1.35 x slower).
  template <class Glyphs>
  static BEVEL_INLINE void run(uint8_t* line, intptr_t pitch, const Glyphs& glyphs, int count, int h,
                               uint64_t fg_word, uint64_t bg_word) {
    const Bytes fg = repeat(fg_word), bg = repeat(bg_word);
    int i = 0;
    if (h <= 16 && count >= kCells) {
      Bytes lo = eight_rows(glyphs, 0), hi = eight_rows(glyphs, h - 8);
      for (i = kCells; i + kCells <= count; i += kCells, line += V) {
        const Bytes next_lo = eight_rows(glyphs + i, 0), next_hi = eight_rows(glyphs + i, h - 8);
        paint_two_groups(line, pitch, h, lo, hi, fg, bg);
        lo = next_lo, hi = next_hi;
      }
      paint_two_groups(line, pitch, h, lo, hi, fg, bg);
      line += V;
    }
    for (; i + kCells <= count; i += kCells, line += V) {
      const uint8_t* g[kCells];
      for (int j = 0; j < kCells; ++j) g[j] = glyphs[i + j];
      paint_cells(line, pitch, g, h, fg, bg);
    }
    if (i == count) return;
    if constexpr (V > 16) {
      CellVectors<V / 2, bpp>::run(line, pitch, glyphs + i, count - i, h, fg_word, bg_word);
    } else if constexpr (bpp == 1) {
      draw_opaque_cell8(line, pitch, glyphs[i], h, fg_word, bg_word);
    }
  }
};

// The widths a machine's vector loops can take, and the loops at each: 16 bytes
// wherever there is a byte shuffle and a byte select (arm's NEON; x86's SSSE3 and
// SSE4.1), 32 and 64 on x86 with AVX2 and AVX-512. Without, the table loops.
enum class VectorWidth { none = 0, v16 = 16, v32 = 32, v64 = 64 };

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define BEVEL_VECTORS_X86 1
// Found once, as the program starts (as kHasBitshuffle below); before that, none: the
// table loops, the same pixels.
const VectorWidth kWidestVectors = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")
             ? VectorWidth::v64
         : __builtin_cpu_supports("avx2")                                      ? VectorWidth::v32
         : __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1") ? VectorWidth::v16
                                                                               : VectorWidth::none;
}();
VectorWidth widest_vectors() { return kWidestVectors; }
#define BEVEL_CELLS_AT(width, isa)                                                                                 \
  template <int bpp, class Glyphs>                                                                                 \
  __attribute__((target(isa))) void cells_##width(uint8_t* line, intptr_t pitch, const Glyphs& glyphs,         \
                                                     int count, int h, uint64_t fg, uint64_t bg) {                 \
    CellVectors<width, bpp>::run(line, pitch, glyphs, count, h, fg, bg);                                           \
  }
BEVEL_CELLS_AT(64, "avx512f,avx512bw,avx512vl,avx2,sse4.1,ssse3")
BEVEL_CELLS_AT(32, "avx2,sse4.1,ssse3")
BEVEL_CELLS_AT(16, "sse4.1,ssse3")
#undef BEVEL_CELLS_AT
#elif defined(__aarch64__) || defined(__ARM_NEON)
VectorWidth widest_vectors() { return VectorWidth::v16; }
template <int bpp, class Glyphs>
void cells_16(uint8_t* line, intptr_t pitch, const Glyphs& glyphs, int count, int h, uint64_t fg,
              uint64_t bg) {
  CellVectors<16, bpp>::run(line, pitch, glyphs, count, h, fg, bg);
}
#else
VectorWidth widest_vectors() { return VectorWidth::none; }
#endif

// A run of cells in the vector loops at `width`, a width the machine has; false, with
// nothing painted, where it has none.
// (The parameters are unused where the machine has no vector loops.)
template <int bpp, class Glyphs>
bool opaque_run_vector(VectorWidth width, [[maybe_unused]] uint8_t* line, [[maybe_unused]] intptr_t pitch,
                       [[maybe_unused]] const Glyphs& glyphs, [[maybe_unused]] int count,
                       [[maybe_unused]] int h, [[maybe_unused]] uint64_t fg, [[maybe_unused]] uint64_t bg) {
  switch (width) {
#if defined(BEVEL_VECTORS_X86)
    case VectorWidth::v64: cells_64<bpp>(line, pitch, glyphs, count, h, fg, bg); return true;
    case VectorWidth::v32: cells_32<bpp>(line, pitch, glyphs, count, h, fg, bg); return true;
    case VectorWidth::v16: cells_16<bpp>(line, pitch, glyphs, count, h, fg, bg); return true;
#elif defined(__aarch64__) || defined(__ARM_NEON)
    case VectorWidth::v16: cells_16<bpp>(line, pitch, glyphs, count, h, fg, bg); return true;
#endif
    default: return false;
  }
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
  // The last cells, fewer than eight, at the machine's widest vectors.
  if (i < count) opaque_run_vector<bpp>(widest_vectors(), line, pitch, glyphs + i, count - i, H, fg_word, bg_word);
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
  // The last cells, fewer than eight, at the machine's widest vectors.
  if (i < count) opaque_run_vector<bpp>(widest_vectors(), line, pitch, glyphs + i, count - i, h, fg_word, bg_word);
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

// The vector loops' width for a path: the machine's widest, or no wider than the
// width a path asks for.
VectorWidth width_for(GlyphPath path) {
  const VectorWidth widest = widest_vectors();
  const VectorWidth asked = path == GlyphPath::portable16   ? VectorWidth::v16
                            : path == GlyphPath::portable32 ? VectorWidth::v32
                                                            : VectorWidth::v64;
  return std::min(widest, asked);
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
    const VectorWidth width = width_for(path);
    if (bpp == 1 && opaque_run_vector<1>(width, line, pitch, glyphs, count, h, fg, bg)) return;
    if (bpp == 2 && opaque_run_vector<2>(width, line, pitch, glyphs, count, h, fg, bg)) return;
  }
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
