// Prints every key the kit delivers, one decimal code a line, until Esc. The whole
// window is one private palette cell, recoloured after every key without a pixel
// being drawn: (0, 8 x keys so far mod 256, 255).
#include <cstdio>

#include "bevel/kit.h"

int main() {
  GrSetMode(7);
  const int cell = GrAllocCell();
  GrSetColor(cell, 0, 0, 255);
  GrClearScreen(cell);
  for (int count = 1;; ++count) {
    const int key = getkey();
    std::printf("%d\n", key);
    std::fflush(stdout);
    if (key == KEY_ESC) break;
    GrSetColor(cell, 0, (8 * count) % 256, 255);
  }
  GrSetMode(3);
  return 0;
}
