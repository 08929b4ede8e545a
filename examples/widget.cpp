// widget: a widget of your own, built on Graphic. A Slider is a groove with a knob
// and its value; it draws itself with the kit's and the text layer's calls in the
// colours of the window scheme, and answers the mouse and the keys. Click in a
// groove to set its slider, Tab to pick the other slider, the arrow keys to move
// the one picked; Esc ends.
#include <algorithm>
#include <cstdio>

#include <bevel/start.h>
#include <bevel/window.h>

namespace {

// Deriving from Graphic counts the object among those that keep the screen in
// graphics mode, and gives it the screen's size (Graphic::MaxX, MaxY, MaxC).
class Slider : public Graphic {
 public:
  Slider(int x, int y, int width, const char* name) : x(x), y(y), width(width), name(name) {}

  void draw() const {
    GrSetContext(context);
    GrFilledBox(x - 90, y - 14, x + width + 60, y + 14, Wcp.background);
    GrTextXY(x - 86, y - 8, name, picked ? Wcp.char_act_title : Wcp.char_ina_title, Wcp.background);
    const FrameColors groove{Wcp.window, Wcp.button_shadow, Wcp.button_highlight, Wcp.button_highlight,
                             Wcp.button_shadow};
    GrFramedBox(x, y - 3, x + width, y + 3, 2, &groove);  // sunk: shadow above and left
    const int kx = x + value * width / 100;
    const FrameColors knob{Wcp.button_face, Wcp.button_highlight, Wcp.button_shadow, Wcp.button_shadow,
                           Wcp.button_highlight};
    GrFramedBox(kx - 5, y - 10, kx + 5, y + 10, 2, &knob);  // raised
    char text[8];
    std::snprintf(text, sizeof text, "%3d", value);
    GrTextXY(x + width + 20, y - 8, text, Wcp.char_act_title, Wcp.background);
  }

  bool holds(int px, int py) const { return px >= x - 5 && px <= x + width + 5 && py >= y - 12 && py <= y + 12; }
  void set(int v) {
    value = std::clamp(v, 0, 100);
    draw();
  }
  void set_at(int px) { set(((px - x) * 100 + width / 2) / width); }
  void step(int d) { set(value + d); }
  void pick(bool on) {
    picked = on;
    draw();
  }

 private:
  int x, y, width;
  const char* name;
  int value = 50;
  bool picked = false;
};

}  // namespace

int main() {
  if (!bevel::start("widget")) return 1;
  GrClearScreen(Wcp.background);
  Slider sliders[] = {{200, 180, 300, "Volume"}, {200, 260, 300, "Balance"}};
  for (Slider& s : sliders) s.draw();
  int picked = 0;
  sliders[picked].pick(true);

  for (;;) {
    MouseEvent event{};
    MouseGetEvent(M_LEFT_DOWN | M_KEYPRESS, &event);
    if ((event.flags & M_KEYPRESS) == 0) {
      for (Slider& s : sliders) {
        if (s.holds(event.x, event.y)) s.set_at(event.x);
      }
      continue;
    }
    if (event.key == KEY_ESC) break;
    if (event.key == KEY_TAB) {
      sliders[picked].pick(false);
      picked = 1 - picked;
      sliders[picked].pick(true);
    }
    if (event.key == KEY_RIGHT) sliders[picked].step(5);
    if (event.key == KEY_LEFT) sliders[picked].step(-5);
  }
  return 0;
}
