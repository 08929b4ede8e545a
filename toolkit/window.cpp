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

void Window::move() {
  run_key_loop(2, [this](int axis, int d) { axis == 0 ? add_xx1(d) : add_yy1(d); });
}

void Window::resize() {
  run_key_loop(2, [this](int axis, int d) { axis == 0 ? add_x(d) : add_y(d); });
}
