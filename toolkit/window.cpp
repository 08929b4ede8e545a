#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "bevel/detail/kit.h"
#include "bevel/window.h"
#include "toolkit/centred_label.h"
#include "toolkit/keysteps.h"
#include "toolkit/title_bar_layout.h"

// The far edges are three times the quarter, not three quarters of the extent.
// MaxX and MaxY are read before this window's own Graphic exists: the colour table
// has set them.
Window::Window(String title)
    : Box(Graphic::MaxX / 4, Graphic::MaxY / 4, 3 * (Graphic::MaxX / 4), 3 * (Graphic::MaxY / 4),
          Wcp.window_frame),
      title_bar(title.c_str(), "times"),
      frame{Wcp.window, Wcp.window_frame, Wcp.window_frame, Wcp.window_frame, Wcp.window_frame} {
  title_bar.locate(xx1, yy1, xx2, yy2);
}

Window::~Window() = default;

namespace {

// Whether the framed box replaces every pixel it covers: then the screen need not be
// cleared under it first.
bool opaque(const FrameColors& c) {
  for (int color : {c.intcolor, c.topcolor, c.rightcolor, c.bottomcolor, c.leftcolor})
    if ((color & GrCMODEMASK) != 0) return false;
  return true;
}

// Whether drawing now goes to the whole screen, unclipped: then a box of the current
// context is a box of the screen.
bool drawing_on_the_whole_screen() {
  const GrContext* now = GrCurrentContext();
  const GrContext* screen = GrScreenContext();
  return screen != nullptr && now->xoffset == 0 && now->yoffset == 0 && now->xmax == screen->xmax &&
         now->ymax == screen->ymax && now->clipx1 == 0 && now->clipy1 == 0 && now->clipx2 == screen->xmax &&
         now->clipy2 == screen->ymax;
}

// The screen cleared around the rectangle (x1, y1)-(x2, y2), which something opaque
// is about to cover: each pixel once, as GrClearScreen would paint it.
void clear_around(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int color) {
  const int64_t right = GrMaxX(), bottom = GrMaxY();
  auto box = [color](int64_t a, int64_t b, int64_t c, int64_t d) {
    if (a > c || b > d) return;  // empty: GrFilledBox would swap the corners
    GrFilledBox(int(a), int(b), int(c), int(d), color);
  };
  const int64_t top = std::max<int64_t>(y1, 0), low = std::min(y2, bottom);
  box(0, 0, right, std::min(y1 - 1, bottom));
  box(0, std::max<int64_t>(y2 + 1, 0), right, bottom);
  box(0, top, std::min(x1 - 1, right), low);
  box(std::max<int64_t>(x2 + 1, 0), top, right, low);
}

// A run of one colour across a screen row, x from `from` to `to` (inclusive).
struct Run {
  int64_t from, to;
  int color;
};

// Screen rows y_from to y_to (inclusive), each the runs side by side (in order, each
// beginning where the one before ends), cut to the screen and painted together.
void paint_rows(int64_t y_from, int64_t y_to, std::initializer_list<Run> runs) {
  const int64_t right = GrMaxX(), bottom = GrMaxY();
  y_from = std::max<int64_t>(y_from, 0);
  y_to = std::min(y_to, bottom);
  if (y_from > y_to) return;
  GrSpan spans[8];
  int n = 0;
  for (const Run& r : runs) {
    const int64_t from = std::max<int64_t>(r.from, 0), to = std::min(r.to, right);
    if (from > to) continue;
    const int width = static_cast<int>(to - from + 1);
    if (n > 0 && spans[n - 1].color == r.color) {
      spans[n - 1].width += width;
    } else {
      spans[n++] = GrSpan{width, r.color};
    }
  }
  _GrFillSpanRows(0, static_cast<int>(y_from), static_cast<int>(y_to - y_from + 1), spans, n);
}

int coordinate(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A window on the whole screen whose frame, interior and title bar all replace what
// they cover and whose title bar lies inside the interior: the screen is painted a
// band of rows at a time, each row once (the screen beside the window, the rings of
// the frame, the interior, the title bar), then the title's text: the pixels of
// clearing the screen, drawing the framed box and then the title bar. False, with
// nothing painted, for any other window.
bool paint_in_one_pass(Window& win, int width) {
  const int64_t x1 = win.xx1, y1 = win.yy1, x2 = win.xx2, y2 = win.yy2, w = std::max(width, 0);
  const int64_t title_bottom = title_bar_bottom(y1);
  if (!opaque(win.frame) || (win.title_bar.color & GrCMODEMASK) != 0 || !drawing_on_the_whole_screen() ||
      x1 + 2 > x2 || title_bottom > y2) {
    return false;
  }
  const FrameColors& c = win.frame;
  const int bg = Wcp.background, bar = win.title_bar.color;
  const int64_t right = GrMaxX();
  const int64_t X1 = x1 - w, Y1 = y1 - w, X2 = x2 + w, Y2 = y2 + w;  // the frame's outer edge
  {
    // The pointer is kept still, and hidden where it is overdrawn, as for any framed box.
    const int token = _GrMouseCheck() ? _GrMouseBlock(GrCurrentContext(), coordinate(X1), coordinate(Y1),
                                                      coordinate(X2), coordinate(Y2))
                                      : 0;
    paint_rows(0, Y1 - 1, {{0, right, bg}});
    // Ring d's top and bottom lines, between the side columns of the rings outside it
    // (where the sides and the line share a colour, every such row is the same).
    if (c.leftcolor == c.topcolor && c.topcolor == c.rightcolor) {
      paint_rows(Y1, y1 - 1, {{0, X1 - 1, bg}, {X1, X2, c.topcolor}, {X2 + 1, right, bg}});
    } else {
      for (int64_t d = w; d >= 1; --d) {
        paint_rows(y1 - d, y1 - d,
                   {{0, X1 - 1, bg}, {X1, x1 - d - 1, c.leftcolor}, {x1 - d, x2 + d, c.topcolor},
                    {x2 + d + 1, X2, c.rightcolor}, {X2 + 1, right, bg}});
      }
    }
    const std::initializer_list<Run> inside = {
        {0, X1 - 1, bg}, {X1, x1 - 1, c.leftcolor}, {x1, x2, c.intcolor}, {x2 + 1, X2, c.rightcolor},
        {X2 + 1, right, bg}};
    paint_rows(y1, y1, inside);
    paint_rows(y1 + 1, title_bottom,
               {{0, X1 - 1, bg}, {X1, x1 - 1, c.leftcolor}, {x1, x1, c.intcolor}, {x1 + 1, x2 - 1, bar},
                {x2, x2, c.intcolor}, {x2 + 1, X2, c.rightcolor}, {X2 + 1, right, bg}});
    paint_rows(title_bottom + 1, y2, inside);
    if (c.leftcolor == c.bottomcolor && c.bottomcolor == c.rightcolor) {
      paint_rows(y2 + 1, Y2, {{0, X1 - 1, bg}, {X1, X2, c.bottomcolor}, {X2 + 1, right, bg}});
    } else {
      for (int64_t d = 1; d <= w; ++d) {
        paint_rows(y2 + d, y2 + d,
                   {{0, X1 - 1, bg}, {X1, x1 - d - 1, c.leftcolor}, {x1 - d, x2 + d, c.bottomcolor},
                    {x2 + d + 1, X2, c.rightcolor}, {X2 + 1, right, bg}});
      }
    }
    paint_rows(Y2 + 1, GrMaxY(), {{0, right, bg}});
    if (token != 0) _GrMouseUnBlock(token);
  }
  win.title_bar.locate(win.xx1, win.yy1, win.xx2, win.yy2);
  GrSetContext(win.title_bar.context);
  if (drawing_on_the_whole_screen()) {
    const Title_Bar& t = win.title_bar;
    draw_label_inside(t.title, t.title_len, t.text_x, t.text_y, t.option, t.x1(), t.y1(), t.x2(), t.y2());
  } else {
    win.title_bar.fdraw();
  }
  return true;
}

}  // namespace

void Window::fdraw() {
  const int width = Graphic::MaxX / 100;
  if (paint_in_one_pass(*this, width)) return;
  if (opaque(frame) && drawing_on_the_whole_screen()) {
    // The window covers its own part of the screen: only the rest is cleared (one
    // pass over each pixel instead of two where the window is).
    clear_around(int64_t{std::min(xx1, xx2)} - width, int64_t{std::min(yy1, yy2)} - width,
                 int64_t{std::max(xx1, xx2)} + width, int64_t{std::max(yy1, yy2)} + width, Wcp.background);
  } else {
    GrClearScreen(Wcp.background);
  }
  GrFramedBox(xx1, yy1, xx2, yy2, width, &frame);
  title_bar.locate(xx1, yy1, xx2, yy2);
  title_bar.cdraw();
}

void Window::cdraw() {
  GrSetContext(context);
  fdraw();
}

int Window::ix1() const { return title_bar.x1(); }
int Window::iy1() const { return title_bar.y2() + 1; }
int Window::ix2() const { return x2() - 1; }
int Window::iy2() const { return y2() - 1; }

void Window::add_xx1(int d) {
  xx1 += d;
  xx2 += d;
  fdraw();
}

void Window::add_yy1(int d) {
  yy1 += d;
  yy2 += d;
  fdraw();
}

namespace {

// The step of `d` from `value` that stays within [lo, hi]; a value already outside
// may still step back towards the range, never further out.
int bounded_step(int value, int d, int lo, int hi) {
  const int to = value + d;
  if (d > 0 && to > hi) return std::max(value, hi) - value;
  if (d < 0 && to < lo) return std::min(value, lo) - value;
  return d;
}

}  // namespace

int Window::min_width() { return Graphic::MaxX / 8; }

int Window::min_height() { return 2 * (Graphic::MaxY / 30) + 3; }

// The title bar stays whole on the screen from top to bottom, and at least
// min_width() of it across.
void Window::move() {
  run_key_loop(2, [this](int axis, int d) {
    if (axis == 0) {
      add_xx1(bounded_step(xx2, d, min_width(), Graphic::MaxX + xx2 - xx1 - min_width()));
    } else {
      add_yy1(bounded_step(yy1, d, 0, Graphic::MaxY - Graphic::MaxY / 30 - 1));
    }
  });
}

// The window keeps min_width() by min_height(), and its frame stays on the screen.
void Window::resize() {
  const int frame_width = Graphic::MaxX / 100;
  run_key_loop(2, [this, frame_width](int axis, int d) {
    if (axis == 0) {
      add_x(bounded_step(xx2, d, xx1 + min_width(), Graphic::MaxX - frame_width));
    } else {
      add_y(bounded_step(yy2, d, yy1 + min_height(), Graphic::MaxY - frame_width));
    }
  });
}
