// The drawable area of the current context: its clip box, cut to the context and to
// the frame, in context coordinates. A context the program filled in by hand cannot
// make a primitive write outside the frame.
#pragma once

#include <algorithm>

#include "kit/core/screen.h"

namespace bevel::kit {

struct Clip {
  const GrFrame* frame = nullptr;
  int ox = 0, oy = 0;              // context origin in the frame
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // inclusive
  bool empty() const { return frame == nullptr || x1 > x2 || y1 > y2; }
};

inline Clip clip_of(const GrContext& c) {
  Screen& s = screen();
  if (!s.graphics) return {};
  Clip k;
  k.frame = &s.frame;
  k.ox = c.xoffset, k.oy = c.yoffset;
  // In 64 bits: a hand-made context may hold any offsets.
  auto lo = [](long long p, long long q, long long r) { return static_cast<int>(std::max({p, q, r})); };
  auto hi = [](long long p, long long q, long long r) { return static_cast<int>(std::min({p, q, r})); };
  k.x1 = lo(c.clipx1, 0, -static_cast<long long>(c.xoffset));
  k.y1 = lo(c.clipy1, 0, -static_cast<long long>(c.yoffset));
  k.x2 = hi(c.clipx2, c.xmax, static_cast<long long>(s.frame.width) - 1 - c.xoffset);
  k.y2 = hi(c.clipy2, c.ymax, static_cast<long long>(s.frame.height) - 1 - c.yoffset);
  return k;
}

inline Clip current_clip() { return clip_of(screen().current); }

}  // namespace bevel::kit
