#include "app/testrun.h"

#include <cstdio>

#include "bevel/window.h"

namespace {

constexpr int presses = 15;

}  // namespace

void test_run(MouseEvent& event) {
  Twindow window("Test Window", "cour", 20, 20);
  window.cdraw();
  window.print("Press a button\n");

  // Built after the window is drawn: its drawing clears the whole screen.
  Button no(100, 250, 200, 350, "No", 1, 1, "times");
  Button ok(100, 100, 200, 200, "Ok", 1, 1, "times");
  ButtonList buttons;
  buttons.insert(&ok);
  buttons.insert(&no);

  char text[32];
  for (int count = presses; count > 0; --count) {
    MouseGetEvent(M_BUTTON_DOWN, &event);
    buttons.press(event.x, event.y);
    std::snprintf(text, sizeof text, "Count = %d\n", count);
    window.print(text);
  }
}
