// bevel demo: the scripted exercise of the toolkit.
#pragma once

#include <string>

#include "bevel/kit.h"
#include "bevel/window.h"

// How many presses the test run counts down.
inline constexpr int kTestRunPresses = 15;

// The line the test run prints after a press, with its newline: "Count = 15".
std::string test_run_count_line(int count);

// The test run's scene, built the one way the program, the benchmark of input to
// pixels and the end-to-end test's expected pictures all need it: the "Test Window"
// text window, drawn, with its first line, then the buttons "Ok" and "No" (built
// after the window is drawn, since its drawing clears the whole screen), in a list
// that hands presses to them.
class TestScene {
 public:
  TestScene();
  TestScene(const TestScene&) = delete;
  TestScene& operator=(const TestScene&) = delete;

  Twindow& window() { return shown_.window; }
  Button& ok() { return ok_; }
  Button& no() { return no_; }
  ButtonList& buttons() { return buttons_; }

 private:
  struct ShownWindow {
    ShownWindow();
    Twindow window;
  };
  ShownWindow shown_;
  Button no_;
  Button ok_;
  ButtonList buttons_;
};

// Shows the scene, then waits for the presses, reading each into `event`, handing it
// to the buttons and printing a count line, 15 down to 1.
void test_run(MouseEvent& event);
