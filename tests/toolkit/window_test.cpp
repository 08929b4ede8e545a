#include <string>

#include "tests/toolkit/widget_fixture.h"

namespace {

using widgettest::WidgetTest;

class WindowTest : public WidgetTest {};

struct Rect {
  int x1, y1, x2, y2;
  bool operator==(const Rect&) const = default;
};

Rect rect_of(const Box& b) { return {b.x1(), b.y1(), b.x2(), b.y2()}; }

void queue_keys(const std::vector<int>& keys) {
  for (int k : keys) ASSERT_TRUE(GrQueueKey(k));
}

TEST_F(WindowTest, WorkedExampleOnA640By480Screen) {
  Window w("Test Window");
  EXPECT_EQ(rect_of(w), (Rect{159, 119, 477, 357}));
  EXPECT_EQ(rect_of(w.title_bar), (Rect{160, 120, 476, 135}));
  EXPECT_EQ(w.ix1(), 160);
  EXPECT_EQ(w.iy1(), 136);
  EXPECT_EQ(w.ix2(), 476);
  EXPECT_EQ(w.iy2(), 356);
  EXPECT_EQ(w.color, Wcp.window_frame);
  EXPECT_EQ(w.frame.intcolor, Wcp.window);
  EXPECT_EQ(w.frame.topcolor, Wcp.window_frame);
  EXPECT_EQ(w.frame.leftcolor, Wcp.window_frame);
}

TEST_F(WindowTest, DrawingClearsTheScreenAndPaintsAFlatFrameOutside) {
  Window w("Test Window");
  GrFilledBox(0, 0, 20, 20, widgettest::colour(9));
  w.cdraw();
  const int bg = Wcp.background;
  const int frame = Wcp.window_frame;
  const int interior = Wcp.window;
  EXPECT_EQ(GrPixel(10, 10), bg) << "everything else on the screen is erased";
  EXPECT_EQ(GrPixel(152, 200), bg);
  EXPECT_EQ(GrPixel(153, 113), frame);
  EXPECT_EQ(GrPixel(483, 363), frame);
  EXPECT_EQ(GrPixel(484, 363), bg);
  EXPECT_EQ(GrPixel(158, 200), frame);
  EXPECT_EQ(GrPixel(159, 200), interior);
  EXPECT_EQ(GrPixel(477, 357), interior);
  EXPECT_EQ(GrPixel(165, 125), Wcp.active_title_bar);
  EXPECT_EQ(GrPixel(300, 136), interior);
}

struct KeyCase {
  int key;
  Rect moved;    // after move()
  Rect resized;  // after resize()
};

// From the rectangle (159, 119)-(477, 357).
const KeyCase key_cases[] = {
    {'q', {169, 119, 487, 357}, {159, 119, 487, 357}},
    {'w', {160, 119, 478, 357}, {159, 119, 478, 357}},
    {'e', {158, 119, 476, 357}, {159, 119, 476, 357}},
    {'r', {149, 119, 467, 357}, {159, 119, 467, 357}},
    {'a', {159, 129, 477, 367}, {159, 119, 477, 367}},
    {'s', {159, 120, 477, 358}, {159, 119, 477, 358}},
    {'d', {159, 118, 477, 356}, {159, 119, 477, 356}},
    {'f', {159, 109, 477, 347}, {159, 119, 477, 347}},
    {'Q', {159, 119, 477, 357}, {159, 119, 477, 357}},
    {'z', {159, 119, 477, 357}, {159, 119, 477, 357}},
    {0x100 + 'q', {169, 119, 487, 357}, {159, 119, 487, 357}},  // low 8 bits count
};

TEST_F(WindowTest, KeyTableOfMoveAndResize) {
  for (const KeyCase& c : key_cases) {
    SCOPED_TRACE("key " + std::to_string(c.key));
    Window moving("Test Window");
    queue_keys({c.key, KEY_ESC});
    moving.move();
    EXPECT_EQ(rect_of(moving), c.moved);
    EXPECT_EQ(moving.ix1(), c.moved.x1 + 1) << "the bar follows the window";
    EXPECT_EQ(moving.iy1(), c.moved.y1 + 17);

    Window sizing("Test Window");
    queue_keys({c.key, KEY_ESC});
    sizing.resize();
    EXPECT_EQ(rect_of(sizing), c.resized);
  }
}

TEST_F(WindowTest, EscapeFirstEndsTheLoopWithoutDrawing) {
  Window w("Test Window");
  for (int esc : {KEY_ESC, 0x100 + KEY_ESC}) {
    queue_keys({esc});
    w.move();
    queue_keys({esc});
    w.resize();
  }
  EXPECT_EQ(rect_of(w), (Rect{159, 119, 477, 357}));
  EXPECT_EQ(widgettest::count_pixels(0, 0, 639, 479, 0), 640 * 480) << "nothing was drawn";
}

TEST_F(WindowTest, EveryAcceptedKeyRedrawsTheWholeScreen) {
  Window w("Test Window");
  queue_keys({'q', 'q', 'a', 'X', KEY_ESC});
  w.move();
  EXPECT_EQ(rect_of(w), (Rect{179, 129, 497, 367}));
  // Only the last position shows: each step cleared the screen first.
  EXPECT_EQ(GrPixel(160, 200), Wcp.background);
  EXPECT_EQ(GrPixel(180, 200), Wcp.window);
  EXPECT_EQ(GrPixel(185, 131), Wcp.active_title_bar);
}

}  // namespace
