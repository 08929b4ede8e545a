/*
 * Builds the test scene, then takes a fixed number of clicks, each handed to the button list
 * before its count line is printed.
 */
#include "app/testrun.h"

std::string test_run_count_line(int count) { return "Count = " + std::to_string(count) + "\n"; }

TestScene::ShownWindow::ShownWindow() : window("Test Window", "cour", 20, 20) {
  window.cdraw();
  window.print("Press a button\n");
}

// Members are built in declaration order, so shown_ has drawn its window before either button
// exists.
TestScene::TestScene() : no_(100, 250, 200, 350, "No", 1, 1, "times"), ok_(100, 100, 200, 200, "Ok", 1, 1, "times") {
  buttons_.insert(&ok_);
  buttons_.insert(&no_);
}

void test_run(MouseEvent& event) {
  TestScene scene;
  for (int count = kTestRunPresses; count > 0; --count) {
    MouseGetEvent(M_BUTTON_DOWN, &event);
    scene.buttons().press(event.x, event.y);
    scene.window().print(test_run_count_line(count).c_str());
  }
}
