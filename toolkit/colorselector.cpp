/*
 * Shows a colour as a framed swatch above a panel with its three intensities, and lets keys change
 * them. The swatch is filled from a colour cell of its own: each step clamps the value, writes the
 * cell, then redraws. The layout is derived from the swatch's box, so a size change runs setup
 * before drawing.
 */
#include <algorithm>
#include <cstdio>

#include "toolkit/keysteps.h"
#include "bevel/window.h"

namespace {

// The excess is lost: 250 plus 10 gives 255, and 10 less then gives 245.
int clamp_intensity(int v) { return std::clamp(v, 0, 255); }

void draw_number(int value, int x, int y, int fg, int bg) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  GrTextXY(x, y, text, fg, bg);
}

}  // namespace

Color_Selector::Color_Selector(int x1, int y1, int x2, int y2, int color, int r, int g, int b)
    : Box(x1, y1, x2, y2, color),
      swatch_frame{},
      value_frame{},
      cell(ColorNone),
      r(clamp_intensity(r)),
      g(clamp_intensity(g)),
      b(clamp_intensity(b)),
      frame_width(0),
      vx1(0),
      vy1(0),
      vx2(0),
      vy2(0),
      text_bg(0),
      rx(0),
      gx(0),
      bx(0),
      ty(0) {
  setup();
}

Color_Selector::~Color_Selector() = default;

// For a swatch from x 100 to 200 with its bottom at 80, frame_width is 5, the panel spans y 85 to
// 117 and x 100 to 204, and the numbers start at x 108, 140 and 172.
void Color_Selector::setup() {
  frame_width = (xx2 - xx1) / 20;
  vx1 = xx1;
  vy1 = yy2 + frame_width;
  vy2 = vy1 + 32;
  // Keeps room for three columns of 32 pixels under a narrow swatch.
  vx2 = std::max(vx1 + 104, xx2);
  rx = xx1 + 8;
  gx = rx + 32;
  bx = gx + 32;
  ty = vy1 + 8;
  cell = GrAllocCell();
  swatch_frame.intcolor = cell;
  GrSetColor(cell, r, g, b);
  swatch_frame.topcolor = swatch_frame.rightcolor = swatch_frame.bottomcolor = swatch_frame.leftcolor = color;
  value_frame.intcolor = text_bg = GrBlack();
  value_frame.topcolor = value_frame.rightcolor = value_frame.bottomcolor = value_frame.leftcolor = color;
}

void Color_Selector::cdraw() {
  GrSetContext(context);
  GrFramedBox(xx1, yy1, xx2, yy2, frame_width, &swatch_frame);
  GrFramedBox(vx1, vy1, vx2, vy2, frame_width, &value_frame);
  draw_number(r, rx, ty, color, text_bg);
  draw_number(g, gx, ty, color, text_bg);
  draw_number(b, bx, ty, color, text_bg);
}

// Unlike Box's fdraw, this also selects the context.
void Color_Selector::fdraw() { cdraw(); }

void Color_Selector::add_x(int d) {
  xx2 += d;
  setup();
  cdraw();
}

void Color_Selector::add_y(int d) {
  yy2 += d;
  setup();
  cdraw();
}

void Color_Selector::add_r(int d) {
  r = clamp_intensity(r + d);
  cset();
  cdraw();
}

void Color_Selector::add_g(int d) {
  g = clamp_intensity(g + d);
  cset();
  cdraw();
}

void Color_Selector::add_b(int d) {
  b = clamp_intensity(b + d);
  cset();
  cdraw();
}

void Color_Selector::cset() { GrSetColor(cell, r, g, b); }

void Color_Selector::adjust() {
  run_key_loop(3, [this](int axis, int d) {
    if (axis == 0) add_r(d);
    if (axis == 1) add_g(d);
    if (axis == 2) add_b(d);
  });
}
