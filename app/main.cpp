// bevel-demo: the toolkit's test program. Graphics mode is entered by the static
// construction of the colour table and left by its static destruction at exit, on
// every path. A run that cannot do its job (no colour files, no fonts, no mouse)
// says why in one line and ends with status 1.
#include "app/pointer.h"
#include "app/testrun.h"
#include "bevel/window.h"

int main() {
  if (!bevel::start("bevel-demo")) return 1;
  Pointer pointer;
  if (pointer.active == 1) test_run(pointer.event);
  return 0;
}
