#include "bevel/window.h"

Graphic::Graphic() {
  if (initialized == 0) {
    GrSetMode(7, 0, 0, 0);
    initialized = 1;
    // Read after the switch, so they describe the graphics mode.
    MaxX = GrMaxX();
    MaxY = GrMaxY();
    MaxC = GrNumColors();
  }
  context = nullptr;
  ++ccount;
}

// A Graphic made after the count fell to zero finds `initialized` set: it only
// counts, and its destruction issues the text-mode switch once more.
Graphic::~Graphic() {
  if (--ccount == 0) GrSetMode(1, 0, 0, 0);
}
