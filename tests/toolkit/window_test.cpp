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

// The window clears only the screen around itself when its frame is opaque: the
// picture must be the one of clearing everything and drawing the window on top, on a
// scribbled screen, wherever the window is (partly or wholly off the screen too), and
// in a context of its own (then the whole screen is cleared as before).
TEST_F(WindowTest, DrawingPaintsWhatClearingTheWholeScreenFirstPaints) {
  Window w("Test Window");
  const int width = Graphic::MaxX / 100;
  auto reference = [&] {
    GrClearScreen(Wcp.background);
    GrFramedBox(w.x1(), w.y1(), w.x2(), w.y2(), width, &w.frame);
    w.title_bar.locate(w.x1(), w.y1(), w.x2(), w.y2());
    w.title_bar.cdraw();
    return widgettest::grab(0, 0, GrMaxX(), GrMaxY());
  };
  auto scribble = [] {
    for (int i = 0; i < 40; ++i) GrFilledBox(i * 17, i * 11, i * 17 + 60, i * 11 + 9, widgettest::colour(i % 14 + 1));
  };
  const struct {
    int dx, dy;
  } moves[] = {{0, 0}, {-300, 0}, {0, -250}, {400, 0}, {0, 300}, {-2000, 0}, {2500, 2500}};
  for (const auto m : moves) {
    scribble();
    w.add_xx1(m.dx);
    w.add_yy1(m.dy);
    const std::vector<int> drawn = widgettest::grab(0, 0, GrMaxX(), GrMaxY());
    scribble();
    EXPECT_EQ(drawn, reference()) << "window at (" << w.x1() << ", " << w.y1() << ")";
  }
  GrContext own_context{};
  ASSERT_TRUE(GrCreateSubContext(10, 10, GrMaxX() - 10, GrMaxY() - 10, nullptr, &own_context));
  const GrContext* own = &own_context;
  GrSetContext(own);
  scribble();
  w.fdraw();
  GrSetContext(nullptr);
  const std::vector<int> in_context = widgettest::grab(0, 0, GrMaxX(), GrMaxY());
  GrSetContext(own);
  scribble();
  GrClearScreen(Wcp.background);
  GrFramedBox(w.x1(), w.y1(), w.x2(), w.y2(), width, &w.frame);
  w.title_bar.locate(w.x1(), w.y1(), w.x2(), w.y2());
  w.title_bar.cdraw();
  GrSetContext(nullptr);
  EXPECT_EQ(in_context, widgettest::grab(0, 0, GrMaxX(), GrMaxY())) << "in a context of its own";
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
