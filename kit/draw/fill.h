// Writing pixels into a frame with a colour's write operation. Everything here works
// in frame pixels on rectangles the caller has already clipped to the frame.
#pragma once

#include <cstdint>
#include <cstring>

#include "bevel/kit.h"

namespace bevel::kit {

enum class WriteOp : int { replace = 0, xor_op = 1, or_op = 2, and_op = 3 };

// A colour number taken apart: its operation and the pixel value it writes, cut to
// the bits a pixel of the frame holds (colours past the mode's count wrap).
struct Paint {
  WriteOp op;
  uint32_t value;
};

inline Paint paint_of(int color, uint32_t pixel_mask) {
  auto bits = static_cast<uint32_t>(color);
  return {static_cast<WriteOp>((bits & GrCMODEMASK) >> 24), bits & GrCVALUEMASK & pixel_mask};
}

// True when the paint leaves every pixel as it was (ColorNone, or 0, and all ones).
inline bool paint_is_noop(Paint p, uint32_t pixel_mask) {
  return ((p.op == WriteOp::xor_op || p.op == WriteOp::or_op) && p.value == 0) ||
         (p.op == WriteOp::and_op && p.value == pixel_mask);
}

inline uint32_t apply(WriteOp op, uint32_t old, uint32_t value) {
  switch (op) {
    case WriteOp::replace: return value;
    case WriteOp::xor_op: return old ^ value;
    case WriteOp::or_op: return old | value;
    case WriteOp::and_op: return old & value;
  }
  return old;
}

inline uint32_t read_pixel(const GrFrame& f, int x, int y) {
  const uint8_t* p = f.data + static_cast<intptr_t>(y) * f.pitch + static_cast<intptr_t>(x) * f.bytes_per_pixel;
  if (f.bytes_per_pixel == 1) return *p;
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

inline void write_pixel(const GrFrame& f, int x, int y, Paint paint) {
  uint8_t* p = f.data + static_cast<intptr_t>(y) * f.pitch + static_cast<intptr_t>(x) * f.bytes_per_pixel;
  if (f.bytes_per_pixel == 1) {
    *p = static_cast<uint8_t>(apply(paint.op, *p, paint.value));
  } else {
    uint16_t old;
    std::memcpy(&old, p, 2);
    auto v = static_cast<uint16_t>(apply(paint.op, old, paint.value));
    std::memcpy(p, &v, 2);
  }
}

// Which code fills: the fastest this machine has, or the portable loops alone (the
// tests hold both to the same pixels; where no faster path exists they are one).
enum class FillPath { best, portable };

// One span of a row of spans: `width` pixels painted with `paint`.
struct Span {
  int width;
  Paint paint;
};

// Paints `rows` rows from (x, y), each the `count` spans side by side from x: the
// pixels of a fill_rect a span, from left to right.
void fill_span_rows(const GrFrame& f, int x, int y, int rows, const Span* spans, int count,
                    FillPath path = FillPath::best);

// Fills the w x h rectangle at (x, y): the fast, word-wide path.
void fill_rect(const GrFrame& f, int x, int y, int w, int h, Paint paint, FillPath path = FillPath::best);
// The same pixels, one at a time: the reference the fast path is tested against.
void fill_rect_by_pixel(const GrFrame& f, int x, int y, int w, int h, Paint paint);

}  // namespace bevel::kit
