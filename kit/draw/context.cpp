// Contexts and their clip boxes.
#include <algorithm>
#include <utility>

#include "kit/core/screen.h"

using namespace bevel::kit;

// Chooses where drawing goes and how it is clipped. The current context is a copy held in Screen:
// GrSetContext fills it, the clip box calls change only that copy, and a context must be set again
// for later changes to the caller's own to count. Outside graphics mode the setters do nothing.
void GrSetContext(const GrContext* context) {
  Screen& s = screen();
  if (!s.graphics) return;
  s.current = context != nullptr ? *context : s.screen_context;
}

const GrContext* GrCurrentContext() { return screen().graphics ? &screen().current : nullptr; }
const GrContext* GrScreenContext() { return screen().graphics ? &screen().screen_context : nullptr; }

bool GrCreateSubContext(int x1, int y1, int x2, int y2, const GrContext* parent, GrContext* where) {
  if (where == nullptr) return false;
  if (parent == nullptr) parent = GrScreenContext();
  if (parent == nullptr) return false;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0), y1 = std::max(y1, 0);
  // Corners are relative to the parent and cut to it: x from 50 to 300 in a parent with xoffset
  // 100 and xmax 199 becomes 50 to 199, giving xoffset 150 and xmax 149. The parent's clip box is
  // not inherited.
  x2 = std::min(x2, parent->xmax), y2 = std::min(y2, parent->ymax);
  if (x1 > x2 || y1 > y2) return false;
  *where = GrContext{parent->frame, parent->xoffset + x1, parent->yoffset + y1, x2 - x1, y2 - y1,
                     0, 0, x2 - x1, y2 - y1};
  return true;
}

void GrSetClipBox(int x1, int y1, int x2, int y2) {
  Screen& s = screen();
  if (!s.graphics) return;
  GrContext& c = s.current;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  c.clipx1 = std::max(x1, 0), c.clipy1 = std::max(y1, 0);
  c.clipx2 = std::min(x2, c.xmax), c.clipy2 = std::min(y2, c.ymax);
  // A box wholly outside the context clips everything: keep it empty but well-formed.
  if (c.clipx1 > c.clipx2 || c.clipy1 > c.clipy2) c.clipx1 = 0, c.clipy1 = 0, c.clipx2 = -1, c.clipy2 = -1;
}

void GrResetClipBox() {
  Screen& s = screen();
  if (!s.graphics) return;
  GrContext& c = s.current;
  c.clipx1 = 0, c.clipy1 = 0, c.clipx2 = c.xmax, c.clipy2 = c.ymax;
}

void GrGetClipBox(int* x1, int* y1, int* x2, int* y2) {
  const GrContext& c = screen().current;
  if (x1 != nullptr) *x1 = c.clipx1;
  if (y1 != nullptr) *y1 = c.clipy1;
  if (x2 != nullptr) *x2 = c.clipx2;
  if (y2 != nullptr) *y2 = c.clipy2;
}
