// bevel-colors: a window and a colour selector to try from the keyboard. The
// bottom line of the screen says which keys do what.
#include "bevel/window.h"

namespace {

constexpr const char* main_keys = "c: adjust colour   m: move window   s: resize window   Esc: quit";
constexpr const char* colour_keys = "red q w e r   green a s d f   blue z x c v   (+10 +1 -1 -10)   Esc: done";
constexpr const char* window_keys = "right/left q w e r   down/up a s d f   (+10 +1 -1 -10)   Esc: done";

void show_keys(const char* keys) {
  const int y = Graphic::MaxY - 20;
  GrFilledBox(0, y - 2, Graphic::MaxX, Graphic::MaxY, GrBlack());
  GrTextXY(8, y, keys, GrWhite(), GrBlack());
}

// Every drawing of the window clears the screen, so the window redraws the rest of
// the scene after itself: the selector and the key line stay while it moves.
class SceneWindow : public Window {
 public:
  SceneWindow() : Window("Colours") {}
  void fdraw() override {
    Window::fdraw();
    selector.cdraw();
    show_keys(keys);
  }

  Color_Selector selector{16, 40, 116, 100, GrWhite(), 64, 128, 192};
  const char* keys = main_keys;
};

}  // namespace

int main() {
  // Worked by keys alone: a mouse is welcome but not needed.
  if (!bevel::start({"bevel-colors", false})) return 1;
  SceneWindow scene;
  scene.cdraw();
  for (int key = getkey(); (key & 0xFF) != KEY_ESC; key = getkey()) {
    switch (key) {
      case 'c':
        show_keys(colour_keys);
        scene.selector.adjust();
        break;
      case 'm':
        scene.keys = window_keys;
        show_keys(window_keys);
        scene.move();
        break;
      case 's':
        scene.keys = window_keys;
        show_keys(window_keys);
        scene.resize();
        break;
      default:
        continue;
    }
    scene.keys = main_keys;
    scene.cdraw();
  }
  return 0;
}
