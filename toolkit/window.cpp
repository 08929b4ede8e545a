#include <algorithm>
#include <cstdint>

#include "toolkit/keysteps.h"
#include "bevel/window.h"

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

}  // namespace

void Window::fdraw() {
  const int width = Graphic::MaxX / 100;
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
