#include <algorithm>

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

void Window::fdraw() {
  GrClearScreen(Wcp.background);
  GrFramedBox(xx1, yy1, xx2, yy2, Graphic::MaxX / 100, &frame);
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
