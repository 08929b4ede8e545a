// Every primitive, cut by every edge of a clip box inside a sub-context: inside the box
// it paints what the same call paints unclipped, and outside it nothing changes.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "bevel/detail/kit.h"

namespace {

// The sub-context starts at (20, 20) of the screen; its clip box is (10, 10)-(59, 49)
// in its own coordinates, (30, 30)-(79, 69) on the screen.
constexpr int kOx = 20, kOy = 20;
constexpr int kCx1 = 10, kCy1 = 10, kCx2 = 59, kCy2 = 49;
constexpr int kInk = 7;

using Draw = std::function<void(int dx, int dy)>;  // draws shifted by (dx, dy)

struct Case {
  std::string name;
  Draw draw;
};

std::vector<uint8_t> screen_pixels() {
  std::vector<uint8_t> p;
  for (int y = 0; y < GrScreenY(); ++y)
    for (int x = 0; x < GrScreenX(); ++x) p.push_back(static_cast<uint8_t>(GrPixel(x, y)));
  return p;
}

class Clipping : public ::testing::Test {
 protected:
  void SetUp() override {
    GrSetMode(6);
    ASSERT_TRUE(GrCreateSubContext(kOx, kOy, kOx + 99, kOy + 79, nullptr, &sub_));
  }
  // The picture of `draw` cut to the clip box, and the unclipped one from the screen.
  void check(const Case& c, bool must_ink = true) {
    SCOPED_TRACE(c.name);
    GrSetContext(nullptr);
    GrClearScreen(0);
    c.draw(kOx, kOy);
    std::vector<uint8_t> unclipped = screen_pixels();
    GrClearScreen(0);
    GrSetContext(&sub_);
    GrSetClipBox(kCx1, kCy1, kCx2, kCy2);
    c.draw(0, 0);
    GrSetContext(nullptr);
    std::vector<uint8_t> clipped = screen_pixels();
    int inside_ink = 0;
    for (int y = 0; y < GrScreenY(); ++y) {
      for (int x = 0; x < GrScreenX(); ++x) {
        size_t i = static_cast<size_t>(y) * GrScreenX() + x;
        bool inside = x >= kOx + kCx1 && x <= kOx + kCx2 && y >= kOy + kCy1 && y <= kOy + kCy2;
        uint8_t want = inside ? unclipped[i] : 0;
        inside_ink += inside && want != 0;
        ASSERT_EQ(clipped[i], want) << "screen pixel (" << x << ", " << y << ")";
      }
    }
    ASSERT_EQ(inside_ink > 0, must_ink) << "the case should " << (must_ink ? "" : "not ") << "reach the box";
  }
  GrContext sub_;
};

// Shapes crossing each edge of the box (left, right, top, bottom), each corner, and
// covering it whole.
struct Span {
  const char* edge;
  int x1, y1, x2, y2;
  bool outline_hits;          // does the outline of the rectangle cross the box?
  bool other_diagonal_hits;  // does the line from (x1, y2) to (x2, y1)?
};
const Span kCrossings[] = {
    {"left", 0, 20, 30, 40, true, true},          {"right", 40, 15, 80, 30, true, true},
    {"top", 20, 0, 40, 30, true, true},           {"bottom", 25, 30, 45, 70, true, true},
    {"top-left", -5, -5, 15, 15, true, false},    {"bottom-right", 50, 40, 99, 79, true, false},
    {"all", -100000, -100000, 100000, 100000, false, false}, {"reversed", 80, 70, 0, 0, false, true},
};

TEST_F(Clipping, EveryPrimitiveAtEveryEdge) {
  for (const Span& s : kCrossings) {
    std::string e = s.edge;
    check({"GrFilledBox " + e, [s](int dx, int dy) { GrFilledBox(s.x1 + dx, s.y1 + dy, s.x2 + dx, s.y2 + dy, kInk); }});
    check({"GrBox " + e, [s](int dx, int dy) { GrBox(s.x1 + dx, s.y1 + dy, s.x2 + dx, s.y2 + dy, kInk); }},
          s.outline_hits);
    check({"GrLine " + e, [s](int dx, int dy) { GrLine(s.x1 + dx, s.y1 + dy, s.x2 + dx, s.y2 + dy, kInk); }});
    check({"GrLine other diagonal " + e,
           [s](int dx, int dy) { GrLine(s.x1 + dx, s.y2 + dy, s.x2 + dx, s.y1 + dy, kInk); }},
          s.other_diagonal_hits);
  }
  // An outline wholly around the box leaves the box untouched.
  check({"GrBox around", [](int dx, int dy) { GrBox(-5 + dx, -5 + dy, 99 + dx, 79 + dy, kInk); }}, false);
}

TEST_F(Clipping, LinesAndPointsAtEachEdge) {
  // One row or column on each side of every edge of the box.
  for (int y : {kCy1 - 1, kCy1, kCy2, kCy2 + 1}) {
    bool in = y >= kCy1 && y <= kCy2;
    check({"GrHLine y=" + std::to_string(y), [y](int dx, int dy) { GrHLine(-50 + dx, 150 + dx, y + dy, kInk); }}, in);
    check({"GrPlot y=" + std::to_string(y), [y](int dx, int dy) { GrPlot(kCx1 + dx, y + dy, kInk); }}, in);
  }
  for (int x : {kCx1 - 1, kCx1, kCx2, kCx2 + 1}) {
    bool in = x >= kCx1 && x <= kCx2;
    check({"GrVLine x=" + std::to_string(x), [x](int dx, int dy) { GrVLine(x + dx, 150 + dy, -50 + dy, kInk); }}, in);
    check({"GrPlot x=" + std::to_string(x), [x](int dx, int dy) { GrPlot(x + dx, kCy2 + dy, kInk); }}, in);
  }
}

TEST_F(Clipping, ExtremeCoordinatesNeverEscape) {
  GrClearScreen(0);
  GrSetContext(&sub_);
  GrSetClipBox(kCx1, kCy1, kCx2, kCy2);
  GrFilledBox(INT_MIN, INT_MIN, INT_MAX, INT_MAX, kInk);
  GrBox(INT_MIN, INT_MIN, INT_MAX, INT_MAX, kInk);
  GrLine(INT_MIN, INT_MIN, INT_MAX, INT_MAX, kInk);
  GrLine(INT_MIN, INT_MAX, INT_MAX, INT_MIN, kInk);
  GrHLine(INT_MIN, INT_MAX, INT_MIN, kInk);
  GrVLine(INT_MAX, INT_MIN, INT_MAX, kInk);
  GrSetContext(nullptr);
  for (int y = 0; y < GrScreenY(); ++y)
    for (int x = 0; x < GrScreenX(); ++x) {
      bool inside = x >= kOx + kCx1 && x <= kOx + kCx2 && y >= kOy + kCy1 && y <= kOy + kCy2;
      ASSERT_EQ(GrPixel(x, y), inside ? kInk : 0) << x << "," << y;
    }
}

// Lines of slope 1/2 whose ends lie near the ends of int: every step's minor
// coordinate comes from a product of two 32-bit spans (past 64 bits), and the
// pixels on the screen are still exactly those of the line: (x, (x + 1) / 2) along
// x, or ((y + 1) / 2, y) along y, halves rounded up.
TEST_F(Clipping, LinesOfFullIntSpansStayExact) {
  const int half = 1 << 30;
  struct Line {
    const char* what;
    int x1, y1, x2, y2;
    bool x_major;
  } lines[] = {
      {"along x", INT_MIN, -half, INT_MAX - 1, half - 1, true},
      {"along y", -half, INT_MIN, half - 1, INT_MAX - 1, false},
      {"along x, drawn backwards", INT_MAX - 1, half - 1, INT_MIN, -half, true},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(l.what);
    GrClearScreen(0);
    GrLine(l.x1, l.y1, l.x2, l.y2, kInk);
    for (int y = 0; y < GrScreenY(); ++y)
      for (int x = 0; x < GrScreenX(); ++x) {
        const bool on = l.x_major ? y == (x + 1) / 2 : x == (y + 1) / 2;
        ASSERT_EQ(GrPixel(x, y), on ? kInk : 0) << x << "," << y;
      }
  }
}

TEST_F(Clipping, ClearCallsAndClipBoxRules) {
  GrClearScreen(0);
  GrSetContext(&sub_);
  GrSetClipBox(kCx2, kCy2, kCx1, kCy1);  // corners in either order
  int x1, y1, x2, y2;
  GrGetClipBox(&x1, &y1, &x2, &y2);
  EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{kCx1, kCy1, kCx2, kCy2}));
  GrClearContext(3);  // only the clip box
  EXPECT_EQ(GrPixel(kCx1, kCy1), 3);
  EXPECT_EQ(GrPixel(kCx1 - 1, kCy1), 0);
  GrClearScreen(5);  // the whole screen, whatever the context, which stays current
  EXPECT_EQ(GrCurrentContext()->xoffset, kOx);
  GrSetContext(nullptr);
  EXPECT_EQ(GrPixel(0, 0), 5);
  EXPECT_EQ(GrPixel(639, 479), 5);

  GrSetContext(&sub_);
  GrSetClipBox(500, 500, 600, 600);  // wholly outside the context: clips everything
  GrFilledBox(0, 0, 99, 79, 9);
  GrSetClipBox(-10, -10, 1000, 1000);  // cut to the context
  GrGetClipBox(&x1, &y1, &x2, &y2);
  EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{0, 0, 99, 79}));
  GrSetContext(nullptr);
  EXPECT_EQ(GrPixel(kOx, kOy), 5);
  EXPECT_EQ(GrPixel(kOx + 50, kOy + 40), 5);
}

TEST_F(Clipping, SubContextsAreCutToTheirParent) {
  GrContext c;
  ASSERT_TRUE(GrCreateSubContext(600, 450, 700, 500, nullptr, &c));
  EXPECT_EQ(c.xoffset, 600);
  EXPECT_EQ(c.xmax, 39);
  EXPECT_EQ(c.ymax, 29);
  GrContext inner;
  ASSERT_TRUE(GrCreateSubContext(10, 10, 5, 5, &c, &inner));  // corners in either order
  EXPECT_EQ(inner.xoffset, 605);
  EXPECT_EQ(inner.xmax, 5);
  EXPECT_FALSE(GrCreateSubContext(40, 0, 50, 10, &c, &inner));
  GrSetContext(&c);
  EXPECT_EQ(GrMaxX(), 39);
  EXPECT_EQ(GrPixel(40, 0), -1);  // outside the context
  EXPECT_EQ(GrPixel(-1, 0), -1);
}

TEST_F(Clipping, UnclippedPaintersIgnoreTheBoxButDropWhatLeavesTheFrame) {
  static const uint8_t glyph[2] = {0xFF, 0xFF};
  GrClearScreen(0);
  GrSetContext(&sub_);
  GrSetClipBox(kCx1, kCy1, kCx2, kCy2);
  _GrSetPixel(0, 0, 4);                   // outside the clip box: still painted
  _GrSetPixBlock(638 - kOx, 0, 2, 2, 4);  // ends on the frame's last column
  _GrSetPixBlock(639 - kOx, 2, 2, 2, 6);  // one column past the frame: dropped whole
  _GrSetPixBlock(0, 479 - kOy, 2, 2, 6);  // one row past the frame
  _GrDrawChar(-kOx - 1, 0, 8, 2, glyph, 6, 6);  // one column left of the frame: dropped
  _GrDrawChar(-kOx, 0, 8, 2, glyph, 4, 4);      // flush with the left edge
  _GrSetPixel(INT_MAX, INT_MAX, 6);
  _GrSetPixBlock(INT_MAX - 1, 0, INT_MAX, 1, 6);
  GrSetContext(nullptr);
  EXPECT_EQ(GrPixel(kOx, kOy), 4);
  EXPECT_EQ(GrPixel(638, 20), 4);
  EXPECT_EQ(GrPixel(639, 21), 4);
  EXPECT_EQ(GrPixel(0, 20), 4);
  int sixes = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) sixes += GrPixel(x, y) == 6;
  EXPECT_EQ(sixes, 0);
}

}  // namespace
