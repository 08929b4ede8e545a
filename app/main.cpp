// bevel-demo: the toolkit's test program. Graphics mode is entered by the static
// construction of the colour table and left by its static destruction at exit, on
// every path.
#include "app/initialize.h"
#include "app/pointer.h"
#include "app/testrun.h"

int main() {
  if (initialize() != 1) return 0;
  Pointer pointer;
  if (pointer.active == 1) test_run(pointer.event);
  return 0;
}
