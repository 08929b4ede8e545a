// hello: a window with a button that acts. Press "Greet" and the window says hello;
// Esc (or closing the window) ends the program.
#include <bevel/start.h>
#include <bevel/window.h>

// A button does its work in action(), which runs once the mouse button is let go.
class GreetButton : public Button {
 public:
  explicit GreetButton(Twindow& out) : Button(270, 390, 370, 430, "Greet", 1, 1, "times"), out(out) {}
  void action() override { out.print("Hello, world!\n"); }

 private:
  Twindow& out;
};

int main() {
  // Finds the colours, the scheme and the fonts, and sets up the mouse (its buttons
  // and the keys both end a wait in MouseGetEvent).
  if (!bevel::start("hello")) return 1;

  // A text window in the middle of the screen, its characters about 10 x 15 pixels.
  Twindow window("Hello", "cour", 10, 15);
  window.cdraw();  // a window's drawing clears the whole screen: draw it first
  window.print("Press Greet\n");

  GreetButton greet(window);
  ButtonList buttons;
  buttons.insert(&greet);

  for (;;) {
    MouseEvent event{};
    MouseGetEvent(M_BUTTON_DOWN | M_KEYPRESS, &event);
    if ((event.flags & M_KEYPRESS) != 0) {
      if ((event.key & 0xFF) == KEY_ESC) break;
    } else {
      buttons.press(event.x, event.y);  // presses the button under the pointer, if any
    }
  }
  return 0;
}
