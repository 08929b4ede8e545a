// Prints every key the kit delivers, one decimal code a line, until Esc.
#include <cstdio>

#include "kit/kit.h"

int main() {
  GrSetMode(7);
  GrClearScreen(GrWhite());
  for (;;) {
    const int key = getkey();
    std::printf("%d\n", key);
    std::fflush(stdout);
    if (key == KEY_ESC) break;
  }
  GrSetMode(3);
  return 0;
}
