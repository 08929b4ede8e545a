// Framed boxes: a filled interior with a frame of rings around it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "text/clamp.h"
#include "text/cursorbracket.h"
#include "bevel/detail/text.h"

namespace {

struct Rect {
  int64_t x1, y1, x2, y2;
};

// Ring k's top and bottom lines, and its side columns above and below the interior's
// rows (its part beside them is in the side boxes of draw_frame).
void draw_ring(const Rect& in, int64_t k, const FrameColors& c) {
  int L = to_coord(in.x1 - k), R = to_coord(in.x2 + k);
  int T = to_coord(in.y1 - k), B = to_coord(in.y2 + k);
  GrHLine(L, R, T, c.topcolor);
  if (k > 1) {
    const int above = to_coord(in.y1 - 1), below = to_coord(in.y2 + 1);
    GrVLine(L, to_coord(int64_t{T} + 1), above, c.leftcolor);
    GrVLine(L, below, to_coord(int64_t{B} - 1), c.leftcolor);
    GrVLine(R, to_coord(int64_t{T} + 1), above, c.rightcolor);
    GrVLine(R, below, to_coord(int64_t{B} - 1), c.rightcolor);
  }
  GrHLine(L, R, B, c.bottomcolor);
}

// Rings never overlap, so only the rings that touch the clip box need drawing:
// each side is visible for one run of ring numbers. Walking those runs keeps a huge
// width (or a box far off the screen) from looping over invisible rings.
void draw_frame(const Rect& in, int64_t width, const FrameColors& c) {
  int cx1, cy1, cx2, cy2;
  GrGetClipBox(&cx1, &cy1, &cx2, &cy2);
  std::array<std::pair<int64_t, int64_t>, 4> runs = {{
      {in.y1 - cy2, in.y1 - cy1},  // top line on a clip row
      {cy1 - in.y2, cy2 - in.y2},  // bottom
      {in.x1 - cx2, in.x1 - cx1},  // left column
      {cx1 - in.x2, cx2 - in.x2},  // right
  }};
  std::sort(runs.begin(), runs.end());
  // Beside the interior's rows every ring's column is its side's colour: one box a
  // side there, row by row, instead of a column of single pixels a ring. (Each pixel
  // of the frame belongs to one ring, so the order of the parts changes nothing.)
  if (width >= 1) {
    const int top = to_coord(in.y1), bottom = to_coord(in.y2);
    GrFilledBox(to_coord(in.x1 - width), top, to_coord(in.x1 - 1), bottom, c.leftcolor);
    GrFilledBox(to_coord(in.x2 + 1), top, to_coord(in.x2 + width), bottom, c.rightcolor);
  }
  int64_t next = 1;
  for (auto [from, to] : runs) {
    from = std::max(from, next);
    to = std::min(to, width);
    for (int64_t k = from; k <= to; ++k) draw_ring(in, k, c);
    next = std::max(next, to + 1);
  }
}

}  // namespace

void GrFramedBox(int x1, int y1, int x2, int y2, int width, const FrameColors* colors) {
  if (colors == nullptr) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  int64_t w = std::max(width, 0);
  Rect in{x1, y1, x2, y2};
  CursorBracket bracket(to_coord(in.x1 - w), to_coord(in.y1 - w), to_coord(in.x2 + w), to_coord(in.y2 + w));
  if (colors->intcolor != ColorNone) GrFilledBox(x1, y1, x2, y2, colors->intcolor);
  draw_frame(in, w, *colors);
}
