// A program that starts as a user's program does and says what start() gave it:
// the data folder, the font path, the colours, and the first two events of its
// input, which start() alone must have enabled.
//   start_probe [keys-only | window-only]
// window-only draws a window without starting: what a program that never calls
// start() meets.
#include <cstdio>
#include <cstring>

#include "bevel/window.h"

int main(int argc, char** argv) {
  const bool keys_only = argc > 1 && std::strcmp(argv[1], "keys-only") == 0;
  if (argc > 1 && std::strcmp(argv[1], "window-only") == 0) {
    Window window("Window");
    window.cdraw();
    std::printf("drawn\n");
    return 0;
  }
  if (!bevel::start({"start_probe", !keys_only})) return 1;
  std::printf("data %s\nfonts %s\ncolours %d\nscheme %s\n", bevel::data_folder(), GrGetFontPath(),
              color_table.count, Wcp.window == color_table.c("LIGHTGRAY") ? "read" : "not read");
  if (MouseDetect() == 0) return 0;
  for (int i = 0; i < 2; ++i) {
    MouseEvent e{};
    MouseGetEvent(M_BUTTON_DOWN | M_KEYPRESS | M_POLL, &e);
    std::printf("event %d %d %d %d\n", e.flags, e.x, e.y, e.key);
  }
  return 0;
}
