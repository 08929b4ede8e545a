// kit: a program on the graphics kit alone, with no toolkit, no data files and no
// fonts. It draws in a mode of its choice, allocates its colours, and joins the
// points clicked with lines until Esc.
#include <bevel/kit.h>

int main() {
  GrSetMode(7);  // the driver's choice (BEVEL_DRIVER), else 640 x 480 x 256

  // Colours by their intensities: the nearest in the 2-, 16- and 32768-colour modes.
  const int sky = GrAllocColor(0, 0, 96);
  const int light = GrAllocColor(255, 255, 160);
  const int line = GrAllocColor(255, 200, 0);
  GrClearScreen(sky);
  const int w = GrMaxX(), h = GrMaxY();
  for (int i = 0; i < 8; ++i) {
    const int g = GrAllocColor(32 * i, 128, 255 - 32 * i);
    GrFilledBox(20 + i * (w - 40) / 8, h - 60, 20 + (i + 1) * (w - 40) / 8 - 1, h - 20, g);
  }
  GrBox(10, 10, w - 10, h - 80, light);

  // The mouse: queued events, the pointer shown, presses and keys both end a wait.
  MouseEventMode(1);
  MouseInit();
  MouseSetColors(light, GrBlack());
  MouseDisplayCursor();
  MouseEventEnable(1, 1);

  int last_x = -1, last_y = -1;
  for (;;) {
    MouseEvent event{};
    MouseGetEvent(M_LEFT_DOWN | M_KEYPRESS, &event);
    if ((event.flags & M_KEYPRESS) != 0) {
      if (event.key == KEY_ESC) break;
      continue;
    }
    if (last_x >= 0) GrLine(last_x, last_y, event.x, event.y, line);
    GrFilledBox(event.x - 2, event.y - 2, event.x + 2, event.y + 2, light);
    last_x = event.x;
    last_y = event.y;
  }
  MouseUnInit();
  GrSetMode(3);  // back to text mode; the last picture is kept for BEVEL_SHOT
  return 0;
}
