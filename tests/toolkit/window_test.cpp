#include <cstdint>
#include <string>
#include <vector>

#include "kit/test_support.h"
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

// The whole frame as it is in memory: fast enough to compare many pictures.
std::vector<uint8_t> frame_bytes() {
  const GrFrame& f = *bevel::kit::kit_frame();
  std::vector<uint8_t> bytes;
  for (int y = 0; y < f.height; ++y) {
    const uint8_t* row = f.data + static_cast<size_t>(y) * f.pitch;
    bytes.insert(bytes.end(), row, row + static_cast<size_t>(f.width) * f.bytes_per_pixel);
  }
  return bytes;
}

void scribble() {
  for (int i = 0; i < 40; ++i) GrFilledBox(i * 17, i * 11, i * 17 + 60, i * 11 + 9, widgettest::colour(i % 14 + 1));
}

// The window paints only the screen around itself when its frame is opaque, each
// row once: the picture must be the one of clearing everything and drawing the
// framed box and the title bar on top, on a scribbled screen, wherever the window is
// (partly or wholly off the screen too), for frames of one colour and of four, a
// title bar in a colour that combines with what is under it, windows too low for
// their title bar, and in a context of its own (then the whole screen is cleared as
// before).
TEST_F(WindowTest, DrawingPaintsWhatClearingTheWholeScreenFirstPaints) {
  Window w("Test Window");
  const int width = Graphic::MaxX / 100;
  auto reference = [&] {
    GrClearScreen(Wcp.background);
    GrFramedBox(w.x1(), w.y1(), w.x2(), w.y2(), width, &w.frame);
    w.title_bar.locate(w.x1(), w.y1(), w.x2(), w.y2());
    w.title_bar.cdraw();
    return frame_bytes();
  };
  const FrameColors flat = w.frame;
  const FrameColors four{widgettest::colour(2), widgettest::colour(4), widgettest::colour(5), widgettest::colour(9),
                         widgettest::colour(11)};
  const int bar = w.title_bar.color;
  const struct Look {
    const char* name;
    FrameColors frame;
    int bar;
  } looks[] = {
      {"one-colour frame", flat, bar},
      {"four-colour frame", four, bar},
      {"exclusive-or title bar", flat, GrXOR | widgettest::colour(3)},
  };
  const struct {
    int dx, dy;
  } moves[] = {{0, 0}, {-300, 0}, {0, -250}, {400, 0}, {0, 300}, {-2000, 0}, {2500, 2500}};
  for (const Look& look : looks) {
    w.frame = look.frame;
    w.title_bar.color = look.bar;
    w.xx1 = 159, w.yy1 = 119, w.xx2 = 477, w.yy2 = 357;
    for (const auto m : moves) {
      scribble();
      w.add_xx1(m.dx);
      w.add_yy1(m.dy);
      const std::vector<uint8_t> drawn = frame_bytes();
      scribble();
      EXPECT_EQ(drawn, reference()) << look.name << ", window at (" << w.x1() << ", " << w.y1() << ")";
    }
  }
  w.frame = four;
  w.title_bar.color = bar;
  // Low windows, the title bar as high as the interior and higher than the window,
  // and one cut by the screen's top and left edges within its frame.
  const int bar_height = Graphic::MaxY / 30 + 1;
  const Rect shapes[] = {{100, 100, 300, 100 + bar_height}, {100, 100, 300, 99 + bar_height}, {-50, -3, 300, 200}};
  for (const Rect& r : shapes) {
    w.xx1 = r.x1, w.yy1 = r.y1, w.xx2 = r.x2, w.yy2 = r.y2;
    scribble();
    w.fdraw();
    const std::vector<uint8_t> drawn = frame_bytes();
    scribble();
    EXPECT_EQ(drawn, reference()) << "window (" << r.x1 << ", " << r.y1 << ")-(" << r.x2 << ", " << r.y2 << ")";
  }
  GrContext own_context{};
  ASSERT_TRUE(GrCreateSubContext(10, 10, GrMaxX() - 10, GrMaxY() - 10, nullptr, &own_context));
  const GrContext* own = &own_context;
  GrSetContext(own);
  scribble();
  w.fdraw();
  GrSetContext(nullptr);
  const std::vector<uint8_t> in_context = frame_bytes();
  GrSetContext(own);
  scribble();
  GrClearScreen(Wcp.background);
  GrFramedBox(w.x1(), w.y1(), w.x2(), w.y2(), width, &w.frame);
  w.title_bar.locate(w.x1(), w.y1(), w.x2(), w.y2());
  w.title_bar.cdraw();
  GrSetContext(nullptr);
  EXPECT_EQ(in_context, frame_bytes()) << "in a context of its own";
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

std::vector<int> repeated(int key, int times) { return std::vector<int>(static_cast<size_t>(times), key); }

struct LimitCase {
  const char* what;
  bool resize;
  std::vector<int> keys;
  Rect after;
};

// From the rectangle (159, 119)-(477, 357) of a 640 x 480 screen, with a title that
// the test directory's fixed-width 8 x 8 font sets even in the narrowest bar: the
// title bar is 16 rows high, min_width() 79, min_height() 33, the frame 6 wide.
const LimitCase limit_cases[] = {
    {"move far left", false, repeated('r', 45), {-239, 119, 79, 357}},
    {"move far right", false, repeated('q', 45), {560, 119, 878, 357}},
    {"move far up", false, repeated('f', 30), {159, 0, 477, 238}},
    {"move far down", false, repeated('a', 45), {159, 463, 477, 701}},
    {"move to the edge by ones", false, repeated('d', 125), {159, 0, 477, 238}},
    {"narrow", true, repeated('r', 45), {159, 119, 238, 357}},
    {"flatten", true, repeated('f', 45), {159, 119, 477, 152}},
    {"widen", true, repeated('q', 45), {159, 119, 633, 357}},
    {"lengthen", true, repeated('a', 45), {159, 119, 477, 473}},
};

TEST_F(WindowTest, MoveAndResizeStopAtTheirLimits) {
  ASSERT_EQ(Window::min_width(), 79);
  ASSERT_EQ(Window::min_height(), 33);
  for (const LimitCase& c : limit_cases) {
    SCOPED_TRACE(c.what);
    Window w("Test");
    queue_keys(c.keys);
    queue_keys({KEY_ESC});
    c.resize ? w.resize() : w.move();
    EXPECT_EQ(rect_of(w), c.after);
  }
}

// At its smallest the window still shows its frame, the whole title inside the bar
// and a line as tall as the bar below it.
TEST_F(WindowTest, TheSmallestWindowKeepsItsTitleInsideTheFrame) {
  Window w("Test");
  queue_keys(repeated('r', 25));
  queue_keys(repeated('f', 25));
  queue_keys({KEY_ESC});
  w.resize();
  ASSERT_EQ(rect_of(w), (Rect{159, 119, 238, 152}));
  EXPECT_GE(w.iy2() - w.iy1() + 1, w.title_bar.y2() - w.title_bar.y1() + 1);
  EXPECT_GT(w.ix2(), w.ix1());
  const int title = Wcp.char_act_title;
  const int on_bar = widgettest::count_pixels(w.title_bar.x1(), w.title_bar.y1(), w.title_bar.x2(),
                                              w.title_bar.y2(), title);
  EXPECT_GT(on_bar, 0) << "the title shows";
  if (Graphic::MaxC > 2) {  // two colours: the title's is the background's too
    EXPECT_EQ(widgettest::count_pixels(0, 0, 639, 479, title), on_bar) << "no title pixel outside the bar";
  }
  EXPECT_EQ(GrPixel(153, 113), Wcp.window_frame);
  EXPECT_EQ(GrPixel(244, 158), Wcp.window_frame);
}

// A window a program placed off the screen is not held there: a step back in is
// taken, a step further out is not.
TEST_F(WindowTest, AWindowOutsideItsLimitsMayStepBack) {
  Window w("Test");
  w.add_xx1(-1000);
  queue_keys({'r', 'q', KEY_ESC});
  w.move();
  EXPECT_EQ(rect_of(w), (Rect{-831, 119, -513, 357}));
  w.add_x(-250);
  queue_keys({'e', 'w', KEY_ESC});
  w.resize();
  EXPECT_EQ(rect_of(w), (Rect{-831, 119, -762, 357})) << "narrower than min_width(): only wider";
}

}  // namespace
