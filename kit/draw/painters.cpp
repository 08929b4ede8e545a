// The unclipped painters. They trust the caller's clipping, but never the frame's
// edges: a call reaching outside the frame is dropped whole.
#include <algorithm>
#include <cstdint>

#include "kit/draw/fill.h"
#include "kit/draw/glyph.h"
#include "kit/core/screen.h"

namespace bevel::kit {
namespace {

// The frame position of context point (x, y) when the w x h block there fits in the
// frame; false otherwise.
bool place(int x, int y, int w, int h, int* fx, int* fy) {
  const Screen& s = screen();
  if (!s.graphics || w <= 0 || h <= 0) return false;
  int64_t left = static_cast<int64_t>(x) + s.current.xoffset;
  int64_t top = static_cast<int64_t>(y) + s.current.yoffset;
  if (left < 0 || top < 0 || left + w > s.frame.width || top + h > s.frame.height) return false;
  *fx = static_cast<int>(left), *fy = static_cast<int>(top);
  return true;
}

}  // namespace
}  // namespace bevel::kit

using namespace bevel::kit;

void _GrSetPixel(int x, int y, int color) {
  int fx, fy;
  if (!place(x, y, 1, 1, &fx, &fy)) return;
  write_pixel(screen().frame, fx, fy, paint_of(color, screen().pixel_mask));
}

void _GrSetPixBlock(int x, int y, int w, int h, int color) {
  int fx, fy;
  if (!place(x, y, w, h, &fx, &fy)) return;
  Paint p = paint_of(color, screen().pixel_mask);
  if (paint_is_noop(p, screen().pixel_mask)) return;
  fill_rect(screen().frame, fx, fy, w, h, p);
}

void _GrFillSpanRows(int x, int y, int rows, const GrSpan* spans, int count) {
  if (spans == nullptr || count <= 0) return;
  int64_t width = 0;
  for (int i = 0; i < count; ++i) width += std::max(spans[i].width, 0);
  int fx, fy;
  if (width > INT32_MAX || !place(x, y, static_cast<int>(width), rows, &fx, &fy)) return;
  const uint32_t mask = screen().pixel_mask;
  constexpr int kGroup = 16;  // a window's row has at most 7 spans; more go in groups
  Span paints[kGroup];
  for (int from = 0; from < count; from += kGroup) {
    const int n = std::min(count - from, kGroup);
    int part = 0;
    for (int i = 0; i < n; ++i) {
      paints[i] = Span{std::max(spans[from + i].width, 0), paint_of(spans[from + i].color, mask)};
      part += paints[i].width;
    }
    fill_span_rows(screen().frame, fx, fy, rows, paints, n);
    fx += part;
  }
}

void _GrDrawChar(int x, int y, int w, int h, const uint8_t* bits, int fg, int bg) {
  int fx, fy;
  if (bits == nullptr || !place(x, y, w, h, &fx, &fy)) return;
  draw_glyph(screen().frame, fx, fy, w, h, bits, fg, bg, screen().pixel_mask);
}

void _GrDrawCharRun(int x, int y, int w, int h, const uint8_t* const* glyphs, int count, int fg, int bg) {
  if (glyphs == nullptr || count <= 0) return;
  int fx, fy;
  // One check for the run; a run that does not fit goes glyph by glyph, each dropped
  // or painted as its own call would be.
  const int64_t run_width = static_cast<int64_t>(w) * count;
  if (run_width <= INT32_MAX && place(x, y, static_cast<int>(run_width), h, &fx, &fy)) {
    draw_glyph_run(screen().frame, fx, fy, w, h, glyphs, count, fg, bg, screen().pixel_mask);
    return;
  }
  for (int i = 0; i < count; ++i) {
    const int64_t gx = static_cast<int64_t>(x) + static_cast<int64_t>(w) * i;
    if (gx > INT32_MAX) break;
    if (glyphs[i] != nullptr) {
      _GrDrawChar(static_cast<int>(gx), y, w, h, glyphs[i], fg, bg);
    } else if (place(static_cast<int>(gx), y, w, h, &fx, &fy)) {
      draw_glyph_run(screen().frame, fx, fy, w, h, &glyphs[i], 1, fg, bg, screen().pixel_mask);
    }
  }
}

void _GrDrawCharCodes(int x, int y, int w, int h, const uint8_t* bitmap, int glyphsize, const uint8_t* codes,
                      int count, int fg, int bg) {
  if (bitmap == nullptr || codes == nullptr || glyphsize < 0 || count <= 0) return;
  const auto stride = static_cast<size_t>(glyphsize);
  int fx, fy;
  const int64_t run_width = static_cast<int64_t>(w) * count;
  if (run_width <= INT32_MAX && place(x, y, static_cast<int>(run_width), h, &fx, &fy)) {
    draw_glyph_codes(screen().frame, fx, fy, w, h, {bitmap, stride, codes}, count, fg, bg, screen().pixel_mask);
    return;
  }
  // A run that does not fit: each glyph dropped or painted as its own call would be.
  for (int i = 0; i < count; ++i) {
    const int64_t gx = static_cast<int64_t>(x) + static_cast<int64_t>(w) * i;
    if (gx > INT32_MAX) break;
    _GrDrawChar(static_cast<int>(gx), y, w, h, bitmap + codes[i] * stride, fg, bg);
  }
}
