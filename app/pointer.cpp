#include "app/pointer.h"

#include "bevel/window.h"

Pointer::Pointer() {
  active = 0;
  if (MouseDetect() == 0) return;
  MouseEventMode(1);
  MouseInit();
  MouseSetColors(color_table.c("RED"), color_table.c("BLACK"));
  MouseDisplayCursor();
  MouseSetCursorMode(0);
  // Keys neither end a wait nor are reported.
  MouseEventEnable(0, 1);
  active = 1;
}

// Asks the driver rather than `active`: a mouse set up at all is taken down.
Pointer::~Pointer() {
  if (MouseDetect() != 0) MouseUnInit();
}
