// The keyboard loops of the window and the colour selector.
#pragma once

#include "bevel/kit.h"

// Each row of the keyboard serves one quantity (the row's `axis`), from left to
// right: up 10, up 1, down 1, down 10. Only lower-case letters act.
struct KeyStep {
  char key;
  int axis;
  int d;
};

inline constexpr KeyStep key_steps[] = {
    {'q', 0, 10}, {'w', 0, 1}, {'e', 0, -1}, {'r', 0, -10},
    {'a', 1, 10}, {'s', 1, 1}, {'d', 1, -1}, {'f', 1, -10},
    {'z', 2, 10}, {'x', 2, 1}, {'c', 2, -1}, {'v', 2, -10},
};

// Reads keys with getch until Esc. A key of the first `axes` rows calls
// act(axis, d); any other key is ignored. Only the low 8 bits of a code are
// compared, so an extended key whose scan code equals a listed code acts as it.
template <typename Act>
void run_key_loop(int axes, Act act) {
  for (int key = getch(); (key & 0xFF) != KEY_ESC; key = getch()) {
    const char c = static_cast<char>(key & 0xFF);
    for (const KeyStep& step : key_steps) {
      if (step.key == c && step.axis < axes) act(step.axis, step.d);
    }
  }
}
