// bevel-colors: a window and a colour selector to try from the keyboard. The
// bottom lines of the screen say which keys do what.
#include <cstdio>

#include "app/initialize.h"
#include "toolkit/window.h"

namespace {

constexpr const char* main_keys = "c: adjust colour   m: move window   s: resize window   Esc: quit";
constexpr const char* colour_keys = "red q w e r   green a s d f   blue z x c v   (+10 +1 -1 -10)   Esc: done";
constexpr const char* window_keys = "right/left q w e r   down/up a s d f   (+10 +1 -1 -10)   Esc: done";

void show_keys(const char* keys) {
  const int y = Graphic::MaxY - 20;
  GrFilledBox(0, y - 2, Graphic::MaxX, Graphic::MaxY, GrBlack());
  GrTextXY(8, y, keys, GrWhite(), GrBlack());
}

struct Scene {
  Window window{"Colours"};
  Color_Selector selector{16, 40, 116, 100, GrWhite(), 64, 128, 192};

  void draw(const char* keys) {
    window.cdraw();
    selector.cdraw();
    show_keys(keys);
  }
};

}  // namespace

int main() {
  if (initialize() != 1) {
    std::fprintf(stderr, "bevel-colors: cannot open COLOR.DAT and PCOL.DAT in the current directory\n");
    return 1;
  }
  Scene scene;
  scene.draw(main_keys);
  for (;;) {
    const int key = getkey();
    if ((key & 0xFF) == KEY_ESC) break;
    switch (key) {
      case 'c':
        show_keys(colour_keys);
        scene.selector.adjust();
        break;
      case 'm':
        show_keys(window_keys);
        scene.window.move();
        break;
      case 's':
        show_keys(window_keys);
        scene.window.resize();
        break;
      default:
        continue;
    }
    scene.draw(main_keys);
  }
  return 0;
}
