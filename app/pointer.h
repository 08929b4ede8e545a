// bevel demo: the mouse set-up of a run.
#pragma once

#include "bevel/kit.h"

// Sets the mouse up (queued events, a red pointer outlined in black, mouse events
// only) when a mouse driver answers, and takes it down again.
class Pointer {
 public:
  Pointer();
  ~Pointer();
  Pointer(const Pointer&) = delete;
  Pointer& operator=(const Pointer&) = delete;

  // The record the test run reads every click into.
  MouseEvent event{};
  // 1 once the mouse is set up; 0 without a mouse driver.
  int active = 0;
};
