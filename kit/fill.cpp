/*
 * Paints solid rectangles into frames of one or two bytes per pixel, replacing the old pixels or
 * combining with them by xor, or, and. fill_rect widens the paint value to a 64-bit pattern and
 * chooses a loop once per rectangle: memset or wmemset for replace, combine_row for the other
 * operators, which are template parameters so that the row loops never test them. fill_rect does
 * not clip, so its caller passes a rectangle that lies inside the frame.
 */
#include "kit/fill.h"

#include <cstring>
#include <cwchar>

namespace bevel::kit {
namespace {

using Word = uint64_t;
// Two words at a time (the widest baseline vector) gives the compiler room to use its widest stores.
using Block = Word __attribute__((vector_size(16)));

// The multiplication copies the masked pixel into each lane of the word: 0x5A gives
// 0x5A5A5A5A5A5A5A5A in a byte frame, 0x1234 gives 0x1234123412341234 otherwise. A depth other
// than 1 is treated as two bytes.
Word repeat_pixel(const GrFrame& f, uint32_t value) {
  if (f.bytes_per_pixel == 1) return (value & 0xFFu) * 0x0101010101010101ull;
  return (value & 0xFFFFu) * 0x0001000100010001ull;
}

template <WriteOp op>
inline Block combine(Block old, Block v) {
  if constexpr (op == WriteOp::xor_op) return old ^ v;
  if constexpr (op == WriteOp::or_op) return old | v;
  if constexpr (op == WriteOp::and_op) return old & v;
  return v;
}

template <WriteOp op>
inline Word combine_word(Word old, Word v) {
  if constexpr (op == WriteOp::xor_op) return old ^ v;
  if constexpr (op == WriteOp::or_op) return old | v;
  if constexpr (op == WriteOp::and_op) return old & v;
  return v;
}

// One row of `bytes` bytes, the pattern `pattern` repeating from the row's first byte.
// The caller makes sure the pattern is aligned with the pixels (16-bit rows start on
// a pixel, and the pattern is symmetric in its 2-byte units).
template <WriteOp op>
void combine_row(uint8_t* p, size_t bytes, Word pattern) {
  Block vb = {pattern, pattern};
  while (bytes >= sizeof(Block)) {
    Block old;
    // memcpy allows a row to start at an address that is not aligned for a Block.
    std::memcpy(&old, p, sizeof old);
    Block out = combine<op>(old, vb);
    std::memcpy(p, &out, sizeof out);
    p += sizeof(Block);
    bytes -= sizeof(Block);
  }
  while (bytes >= sizeof(Word)) {
    Word old;
    std::memcpy(&old, p, sizeof old);
    Word out = combine_word<op>(old, pattern);
    std::memcpy(p, &out, sizeof out);
    p += sizeof(Word);
    bytes -= sizeof(Word);
  }
  // The bytes done so far are a multiple of 8, so the tail starts again at the pattern's first
  // byte in memory. A 27-byte row takes one block, one word and 3 tail bytes.
  auto tail = reinterpret_cast<const uint8_t*>(&pattern);
  for (size_t i = 0; i < bytes; ++i) {
    p[i] = static_cast<uint8_t>(combine_word<op>(p[i], tail[i]));
  }
}

// 16-bit replace: the library's wide fill of 32-bit units does the bulk.
void replace_row16(uint8_t* p, int w, uint16_t v) {
  if constexpr (sizeof(wchar_t) == 4) {
    // One single pixel moves an even address up to the 4-byte alignment that wchar_t stores need.
    if ((reinterpret_cast<uintptr_t>(p) & 3) != 0 && w > 0) {
      std::memcpy(p, &v, 2);
      p += 2;
      --w;
    }
    wchar_t pair = static_cast<wchar_t>(static_cast<uint32_t>(v) * 0x00010001u);
    std::wmemset(reinterpret_cast<wchar_t*>(p), pair, static_cast<size_t>(w / 2));
    // With w = 5, two pairs cover pixels 0 to 3 and this writes pixel 4, at byte 8.
    if (w & 1) std::memcpy(p + static_cast<size_t>(w - 1) * 2, &v, 2);
  } else {
    combine_row<WriteOp::replace>(p, static_cast<size_t>(w) * 2, repeat_pixel({nullptr, 0, 0, 0, 2}, v));
  }
}

template <WriteOp op>
void combine_rect(const GrFrame& f, uint8_t* row, int w, int h, Word pattern) {
  const size_t bytes = static_cast<size_t>(w) * f.bytes_per_pixel;
  for (int i = 0; i < h; ++i, row += f.pitch) combine_row<op>(row, bytes, pattern);
}

}  // namespace

void fill_rect(const GrFrame& f, int x, int y, int w, int h, Paint paint) {
  // Past this point w and h are positive, so the conversions to size_t below cannot turn a
  // negative size into a huge one.
  if (w <= 0 || h <= 0) return;
  uint8_t* row = f.data + static_cast<intptr_t>(y) * f.pitch + static_cast<intptr_t>(x) * f.bytes_per_pixel;
  const Word pattern = repeat_pixel(f, paint.value);
  switch (paint.op) {
    case WriteOp::replace:
      if (f.bytes_per_pixel == 1) {
        // Without a gap between rows, the whole rectangle is one run of bytes.
        if (w == f.width && f.pitch == f.width) {
          std::memset(row, static_cast<int>(paint.value & 0xFF), static_cast<size_t>(w) * h);
        } else {
          for (int i = 0; i < h; ++i, row += f.pitch) std::memset(row, static_cast<int>(paint.value & 0xFF), w);
        }
      } else if ((paint.value & 0xFF) == (paint.value >> 8)) {
        // Both bytes of the pixel are equal, as in 0x3C3C, so a byte fill is enough; 0x1234 needs
        // replace_row16.
        for (int i = 0; i < h; ++i, row += f.pitch) std::memset(row, static_cast<int>(paint.value & 0xFF), w * 2u);
      } else {
        for (int i = 0; i < h; ++i, row += f.pitch) replace_row16(row, w, static_cast<uint16_t>(paint.value));
      }
      return;
    case WriteOp::xor_op: return combine_rect<WriteOp::xor_op>(f, row, w, h, pattern);
    case WriteOp::or_op: return combine_rect<WriteOp::or_op>(f, row, w, h, pattern);
    case WriteOp::and_op: return combine_rect<WriteOp::and_op>(f, row, w, h, pattern);
  }
}

void fill_rect_by_pixel(const GrFrame& f, int x, int y, int w, int h, Paint paint) {
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) write_pixel(f, x + i, y + j, paint);
  }
}

}  // namespace bevel::kit
