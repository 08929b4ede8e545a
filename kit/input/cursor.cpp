// The pointer: its shape, whether it shows, and the bracket drawing code takes
// around its painting. The pointer is never drawn into the frame (the driver lays it
// over the picture when it presents), so the bracket keeps state only; that state is
// what callers rely on.
#include <array>
#include <utility>

#include "kit/input/input.h"
#include "kit/core/screen.h"

namespace bevel::kit {
namespace {

// B outline, F fill, . transparent; the hot spot is the top-left pixel.
constexpr const char* kArrow[PointerShape::height] = {
    "B...........", "BB..........", "BFB.........", "BFFB........", "BFFFB.......", "BFFFFB......",
    "BFFFFFB.....", "BFFFFFFB....", "BFFFFFFFB...", "BFFFFFFFFB..", "BFFFFFFFFFB.", "BFFFFFBBBBBB",
    "BFFBFFB.....", "BFB.BFFB....", "BB..BFFB....", "B....BB.....",
};

constexpr PointerShape make_arrow() {
  PointerShape s{};
  for (int y = 0; y < PointerShape::height; ++y) {
    for (int x = 0; x < PointerShape::width; ++x) {
      uint16_t bit = static_cast<uint16_t>(1u << (PointerShape::width - 1 - x));
      if (kArrow[y][x] == 'F') s.fill[y] |= bit;
      if (kArrow[y][x] == 'B') s.outline[y] |= bit;
    }
  }
  return s;
}
constexpr PointerShape kArrowShape = make_arrow();

// What a block changed, so the unblock undoes exactly that.
constexpr int kClearedCheck = 1;
constexpr int kHid = 2;
constexpr int kFroze = 4;

bool overlaps_pointer(const GrContext* context, int x1, int y1, int x2, int y2) {
  const Input& in = input();
  const GrContext& c = context != nullptr ? *context : screen().current;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  long long left = static_cast<long long>(x1) + c.xoffset, right = static_cast<long long>(x2) + c.xoffset;
  long long top = static_cast<long long>(y1) + c.yoffset, bottom = static_cast<long long>(y2) + c.yoffset;
  return left <= in.x + PointerShape::width - 1 && right >= in.x && top <= in.y + PointerShape::height - 1 &&
         bottom >= in.y;
}

}  // namespace

const PointerShape& kit_pointer_shape() { return kArrowShape; }

}  // namespace bevel::kit

using namespace bevel::kit;

void MouseDisplayCursor() {
  Input& in = input();
  if (!in.initialised || !screen().graphics) return;
  in.displayed = true;
  in.check = !in.hidden;
}

void MouseEraseCursor() {
  Input& in = input();
  in.displayed = false;
  in.check = false;
}

int MouseCursorIsDisplayed() { return input().displayed ? 1 : 0; }

MouseCursorState MouseGetCursorState() {
  const Input& in = input();
  return {in.initialised && in.displayed && !in.hidden, in.x, in.y, in.fg, in.bg};
}

bool _GrMouseCheck() { return input().check && screen().graphics; }

int _GrMouseBlock(const GrContext* context, int x1, int y1, int x2, int y2) {
  Input& in = input();
  if (!_GrMouseCheck()) return 0;
  int token = kClearedCheck;
  in.check = false;
  if (!in.frozen) {
    in.frozen = true;
    token |= kFroze;
  }
  if (!in.hidden && overlaps_pointer(context, x1, y1, x2, y2)) {
    in.hidden = true;
    token |= kHid;
  }
  return token;
}

void _GrMouseUnBlock(int token) {
  Input& in = input();
  if (token & kHid) in.hidden = false;
  if (token & kFroze) {
    in.frozen = false;
    in.x = in.mouse_x, in.y = in.mouse_y;  // catch up with moves made while blocked
  }
  // The check comes back only for a pointer still on show: one erased inside the
  // bracket stays off.
  if (token & kClearedCheck) in.check = in.initialised && in.displayed && !in.hidden;
}
