// The clipped primitives.
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "kit/draw/clip.h"
#include "kit/draw/fill.h"

namespace bevel::kit {
namespace {

void fill_clipped(const Clip& k, int x1, int y1, int x2, int y2, int color) {
  if (k.empty()) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, k.x1), y1 = std::max(y1, k.y1);
  x2 = std::min(x2, k.x2), y2 = std::min(y2, k.y2);
  if (x1 > x2 || y1 > y2) return;
  Paint p = paint_of(color, screen().pixel_mask);
  if (paint_is_noop(p, screen().pixel_mask)) return;
  fill_rect(*k.frame, x1 + k.ox, y1 + k.oy, x2 - x1 + 1, y2 - y1 + 1, p);
}

void plot_clipped(const Clip& k, int x, int y, Paint p) {
  if (x < k.x1 || x > k.x2 || y < k.y1 || y > k.y2) return;
  write_pixel(*k.frame, x + k.ox, y + k.oy, p);
}

// floor(a / b) for b > 0.
int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The minor coordinate's offset at step t of a line of major span `da` > 0 and minor
// span `db` (|db| <= da < 2^33, 0 <= t <= da): db * t / da rounded, halves up, which
// is floor((2 * db * t + da) / (2 * da)). The product of two 33-bit spans needs more
// than 64 bits, and no wider integer exists on every target, so t is taken in two
// 17-bit halves, each partial quotient carrying its remainder (below da) into the
// next: every intermediate stays below 2^51.
int64_t rounded_offset(int64_t db, int64_t t, int64_t da) {
  constexpr int kHalf = 17;
  const int64_t high = t >> kHalf, low = t & ((int64_t{1} << kHalf) - 1);
  const int64_t q1 = floor_div(db * high, da);
  const int64_t r1 = db * high - q1 * da;
  const int64_t rest = r1 * (int64_t{1} << kHalf) + db * low;
  const int64_t q2 = floor_div(rest, da);
  const int64_t r2 = rest - q2 * da;  // db * t = (q1 * 2^17 + q2) * da + r2, 0 <= r2 < da
  return q1 * (int64_t{1} << kHalf) + q2 + (2 * r2 >= da ? 1 : 0);
}

// The pixels of a line are fixed by its end points alone: along the major axis every
// step, the minor coordinate rounded (halves up). Only the stretch of the major axis
// inside the clip box is walked, so a line of any length costs at most the box.
void line_clipped(const Clip& k, int x1, int y1, int x2, int y2, int color) {
  if (k.empty()) return;
  Paint p = paint_of(color, screen().pixel_mask);
  if (paint_is_noop(p, screen().pixel_mask)) return;
  int64_t dx = static_cast<int64_t>(x2) - x1, dy = static_cast<int64_t>(y2) - y1;
  bool x_major = std::llabs(dx) >= std::llabs(dy);
  int64_t a1 = x_major ? x1 : y1, a2 = x_major ? x2 : y2;  // major axis
  int64_t b1 = x_major ? y1 : x1, b2 = x_major ? y2 : x2;  // minor axis
  if (a1 > a2) std::swap(a1, a2), std::swap(b1, b2);
  int64_t da = a2 - a1, db = b2 - b1;
  int64_t lo = std::max<int64_t>(a1, x_major ? k.x1 : k.y1);
  int64_t hi = std::min<int64_t>(a2, x_major ? k.x2 : k.y2);
  for (int64_t a = lo; a <= hi; ++a) {
    int64_t b = da == 0 ? b1 : b1 + rounded_offset(db, a - a1, da);
    if (x_major) {
      plot_clipped(k, static_cast<int>(a), static_cast<int>(std::clamp<int64_t>(b, INT32_MIN, INT32_MAX)), p);
    } else {
      plot_clipped(k, static_cast<int>(std::clamp<int64_t>(b, INT32_MIN, INT32_MAX)), static_cast<int>(a), p);
    }
  }
}

}  // namespace
}  // namespace bevel::kit

using namespace bevel::kit;

void GrClearScreen(int color) {
  if (!screen().graphics) return;
  fill_clipped(clip_of(screen().screen_context), 0, 0, screen().frame.width - 1, screen().frame.height - 1, color);
}

void GrClearContext(int color) {
  const GrContext& c = screen().current;
  fill_clipped(current_clip(), 0, 0, c.xmax, c.ymax, color);
}

void GrFilledBox(int x1, int y1, int x2, int y2, int color) { fill_clipped(current_clip(), x1, y1, x2, y2, color); }

void GrHLine(int x1, int x2, int y, int color) { fill_clipped(current_clip(), x1, y, x2, y, color); }

void GrVLine(int x, int y1, int y2, int color) { fill_clipped(current_clip(), x, y1, x, y2, color); }

// Every pixel of the outline once, so an exclusive-or box is its own undo even when
// it is one pixel wide or high.
void GrBox(int x1, int y1, int x2, int y2, int color) {
  Clip k = current_clip();
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  fill_clipped(k, x1, y1, x2, y1, color);
  if (y2 == y1) return;
  fill_clipped(k, x1, y2, x2, y2, color);
  if (static_cast<int64_t>(y2) - y1 < 2) return;
  fill_clipped(k, x1, y1 + 1, x1, y2 - 1, color);
  if (x2 != x1) fill_clipped(k, x2, y1 + 1, x2, y2 - 1, color);
}

void GrLine(int x1, int y1, int x2, int y2, int color) { line_clipped(current_clip(), x1, y1, x2, y2, color); }

void GrPlot(int x, int y, int color) {
  Clip k = current_clip();
  if (k.empty()) return;
  Paint p = paint_of(color, screen().pixel_mask);
  plot_clipped(k, x, y, p);
}

int GrPixel(int x, int y) {
  Screen& s = screen();
  if (!s.graphics) return -1;
  GrContext whole = s.current;
  whole.clipx1 = 0, whole.clipy1 = 0, whole.clipx2 = whole.xmax, whole.clipy2 = whole.ymax;
  Clip k = clip_of(whole);
  if (k.empty() || x < k.x1 || x > k.x2 || y < k.y1 || y > k.y2) return -1;
  return static_cast<int>(read_pixel(s.frame, x + k.ox, y + k.oy));
}
