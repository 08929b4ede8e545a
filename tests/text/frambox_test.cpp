/*
 * Draws framed boxes with GrFramedBox on a cleared memory screen and reads the pixels back. The
 * expected colour comes from owner, a per-pixel model that shares no code with the drawing, and
 * expectFrame compares the two over the frame and a margin around it. Every test calls enterMode
 * before drawing, because it both sets the mode and wipes what an earlier drawing left. Boxes near
 * the int limits are probed at single pixels instead, as expectFrame's own bounds would overflow
 * there.
 */
#include <climits>

#include "tests/text/textfixture.h"

namespace {

using texttest::enterMode;
using texttest::grab;

constexpr int kInt = 1, kTop = 2, kRight = 3, kBottom = 4, kLeft = 5;
const FrameColors kColors{kInt, kTop, kRight, kBottom, kLeft};

// Which colour owns a pixel of a frame around (x1, y1)-(x2, y2): the top and bottom
// lines of each ring hold its corners.
int owner(int x, int y, int x1, int y1, int x2, int y2, int width, int background, int interior) {
  int k = std::max({x1 - x, x - x2, y1 - y, y - y2, 0});
  if (k == 0) return interior;
  if (k > width) return background;
  if (y == y1 - k) return kTop;
  if (y == y2 + k) return kBottom;
  if (x == x1 - k) return kLeft;
  return kRight;
}

void expectFrame(int x1, int y1, int x2, int y2, int width, int background, int interior = kInt) {
  // The two extra pixels on each side must still show the background, which catches a frame drawn
  // too wide. Clamping to the screen lets callers pass boxes that are partly outside it.
  for (int y = std::max(0, y1 - width - 2); y <= std::min(GrMaxY(), y2 + width + 2); ++y)
    for (int x = std::max(0, x1 - width - 2); x <= std::min(GrMaxX(), x2 + width + 2); ++x)
      ASSERT_EQ(GrPixel(x, y), owner(x, y, x1, y1, x2, y2, width, background, interior)) << "pixel " << x << "," << y;
}

TEST(FramedBox, ProbesOfTheWidthThreeFrame) {
  enterMode();
  GrFramedBox(10, 10, 20, 20, 3, &kColors);
  struct Probe {
    int x, y, color;
  } probes[] = {
      {7, 7, kTop},     {23, 7, kTop},     {7, 23, kBottom}, {23, 23, kBottom}, {7, 8, kLeft},
      {23, 22, kRight}, {9, 9, kTop},      {21, 21, kBottom}, {9, 10, kLeft},  {21, 10, kRight},
      {10, 10, kInt},   {20, 20, kInt},    {6, 6, 0},         {24, 24, 0},     {15, 6, 0},
  };
  for (const Probe& p : probes) EXPECT_EQ(GrPixel(p.x, p.y), p.color) << "pixel " << p.x << "," << p.y;
  expectFrame(10, 10, 20, 20, 3, 0);
}

TEST(FramedBox, OnePixelInteriorWithWidthOne) {
  enterMode();
  GrFramedBox(50, 40, 50, 40, 1, &kColors);
  texttest::Picture want{3, 3, {kTop, kTop, kTop, kLeft, kInt, kRight, kBottom, kBottom, kBottom}};
  EXPECT_EQ(grab(49, 39, 51, 41), want);
  expectFrame(50, 40, 50, 40, 1, 0);
}

// With every colour exclusive-or 1 on a clear screen, a pixel painted twice would
// come out 0 again.
TEST(FramedBox, NoPixelIsPaintedTwice) {
  enterMode();
  const FrameColors x{GrXOR | 1, GrXOR | 1, GrXOR | 1, GrXOR | 1, GrXOR | 1};
  GrFramedBox(30, 30, 34, 33, 4, &x);
  for (int y = 26; y <= 37; ++y)
    for (int px = 26; px <= 38; ++px) ASSERT_EQ(GrPixel(px, y), 1) << px << "," << y;
  // The frame spans x 26 to 38 and y 26 to 37. Counting over the whole screen also shows that
  // nothing outside those 156 pixels was painted.
  EXPECT_EQ(texttest::countPixels(1), 13 * 12);
}

TEST(FramedBox, CornersInAnyOrderDrawTheSame) {
  struct Case {
    int x1, y1, x2, y2;
  } cases[] = {{10, 12, 30, 25}, {30, 25, 10, 12}, {30, 12, 10, 25}, {10, 25, 30, 12}};
  enterMode();
  GrFramedBox(10, 12, 30, 25, 2, &kColors);
  texttest::Picture want = grab(0, 0, 40, 40);
  for (const Case& c : cases) {
    enterMode();
    GrFramedBox(c.x1, c.y1, c.x2, c.y2, 2, &kColors);
    EXPECT_EQ(grab(0, 0, 40, 40), want) << "corners " << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

TEST(FramedBox, WidthZeroOrNegativeFillsOnlyTheInterior) {
  // INT_MIN has no positive counterpart in int, so it covers the width that cannot simply be
  // negated.
  for (int width : {0, -1, -5, INT_MIN}) {
    enterMode();
    GrFramedBox(20, 20, 25, 22, width, &kColors);
    EXPECT_EQ(texttest::paintedBounds(), (texttest::Bounds{20, 20, 25, 22})) << "width " << width;
    EXPECT_EQ(texttest::countPixels(kInt), 6 * 3) << "width " << width;
  }
}

TEST(FramedBox, ColorNoneInteriorIsLeftAlone) {
  // Background 9 is none of the frame's colours, so an interior painted by mistake would show.
  enterMode(9);
  FrameColors c = kColors;
  c.intcolor = ColorNone;
  GrFramedBox(20, 20, 25, 22, 2, &c);
  expectFrame(20, 20, 25, 22, 2, 9, 9);

  enterMode(9);
  GrFramedBox(20, 20, 25, 22, 0, &c);
  EXPECT_EQ(texttest::countPixels(9), GrScreenX() * GrScreenY()) << "width 0 and no interior draws nothing";
}

TEST(FramedBox, ClippedAtTheScreenEdges) {
  enterMode();
  // With width 4 the frame runs from (-7, -6) to (8, 9), so only interior, right and bottom pixels
  // are on the screen. The second box leaves only its interior, top and left sides visible.
  GrFramedBox(-3, -2, 4, 5, 4, &kColors);
  expectFrame(-3, -2, 4, 5, 4, 0);
  enterMode();
  int mx = GrMaxX(), my = GrMaxY();
  GrFramedBox(mx - 2, my - 1, mx + 6, my + 9, 3, &kColors);
  expectFrame(mx - 2, my - 1, mx + 6, my + 9, 3, 0);
}

// Rings that cannot reach the screen are not walked one by one.
TEST(FramedBox, HugeWidthsAndFarBoxesFinish) {
  enterMode();
  GrFramedBox(100, 100, 101, 101, INT_MAX, &kColors);
  EXPECT_EQ(GrPixel(100, 0), kTop);
  EXPECT_EQ(GrPixel(100, GrMaxY()), kBottom);
  EXPECT_EQ(GrPixel(0, 100), kLeft);
  EXPECT_EQ(GrPixel(GrMaxX(), 100), kRight);
  EXPECT_EQ(GrPixel(100, 100), kInt);

  enterMode();
  GrFramedBox(INT_MIN, 200, INT_MIN + 10, 210, INT_MAX, &kColors);
  // The outermost ring's right side lies at INT_MIN + 10 + INT_MAX = 9.
  for (int x = 0; x <= 9; ++x) EXPECT_EQ(GrPixel(x, 205), kRight) << x;
  EXPECT_EQ(GrPixel(10, 205), 0);
}

}  // namespace
