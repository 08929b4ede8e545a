#include <ostream>

#include "bevel/window.h"

Box::Box() : color(GrWhite()), xx1(0), yy1(0), xx2(Graphic::MaxX / 12), yy2(Graphic::MaxY / 8) {}

Box::Box(int x1, int y1, int x2, int y2, int color) : color(color), xx1(x1), yy1(y1), xx2(x2), yy2(y2) {}

Box::~Box() = default;

void Box::fdraw() { GrBox(xx1, yy1, xx2, yy2, color); }

// Outlines directly rather than through fdraw: a class that overrides only fdraw
// (the button) still gets the plain outline here.
void Box::cdraw() {
  GrSetContext(context);
  GrBox(xx1, yy1, xx2, yy2, color);
}

void Box::add_x(int d) {
  xx2 += d;
  fdraw();
}

void Box::add_y(int d) {
  yy2 += d;
  fdraw();
}

std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "Box " << std::endl << b.xx1 << b.yy1 << b.xx2 << b.yy2 << b.color << std::endl;
}
