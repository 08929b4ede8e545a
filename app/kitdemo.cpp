// bevel-kitdemo: a tour of the graphics kit on its own. Draws frames, fills and
// lines, shows the pointer and marks every click until five clicks or Esc. Without
// a mouse it draws the scene, says so in one line and ends with status 1.
//
// The picture depends only on the mode's size and on where the clicks land, so a
// scripted run on the memory driver and a real run of the same clicks produce the
// same pixels: the end-to-end test relies on that.
#include <cstdio>

#include "bevel/kit.h"

namespace {

constexpr int kClicks = 5;
constexpr int kMarkRadius = 4;

struct Palette {
  int background;
  int frame;
  int light;
  int shadow;
  int swatch[6];
  int line;
  int mark[3];  // left, right, middle button
  int bar;      // a private cell: recoloured on every click
  int pointer_fill;
  int pointer_outline;
};

Palette allocate_palette() {
  Palette p{};
  p.background = GrAllocColor(0, 0, 96);
  p.frame = GrAllocColor(192, 192, 192);
  p.light = GrWhite();
  p.shadow = GrAllocColor(64, 64, 64);
  const int swatches[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255},
                              {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
  for (int i = 0; i < 6; ++i) {
    p.swatch[i] = GrAllocColor(swatches[i][0], swatches[i][1], swatches[i][2]);
  }
  p.line = GrAllocColor(255, 255, 0);
  p.mark[0] = GrAllocColor(255, 128, 0);
  p.mark[1] = GrAllocColor(0, 255, 128);
  p.mark[2] = GrAllocColor(255, 0, 255);
  // Modes without writable cells (2 and 32768 colours) keep a fixed bar colour.
  p.bar = GrAllocCell();
  if (p.bar == ColorNone) {
    p.bar = GrAllocColor(0, 192, 0);
  } else {
    GrSetColor(p.bar, 0, 64, 0);
  }
  p.pointer_fill = GrAllocColor(255, 0, 0);
  p.pointer_outline = GrBlack();
  return p;
}

// The counter bar: one slot per click along the bottom edge.
struct Slot {
  int x1, y1, x2, y2;
};

Slot bar_slot(int n) {
  const int width = (GrMaxX() - 40) / kClicks;
  const int x1 = 20 + n * width;
  return {x1, GrMaxY() - 30, x1 + width - 6, GrMaxY() - 12};
}

void draw_frames(const Palette& p) {
  GrBox(0, 0, GrMaxX(), GrMaxY(), p.frame);
  GrBox(2, 2, GrMaxX() - 2, GrMaxY() - 2, p.shadow);

  // Nested rectangles, alternating light and shadow, closing in on a filled core.
  for (int i = 0; i < 8; ++i) {
    GrBox(20 + 6 * i, 20 + 6 * i, 200 - 6 * i, 160 - 6 * i, i % 2 ? p.shadow : p.light);
  }
  GrFilledBox(68, 68, 152, 112, p.frame);

  // A row of filled swatches, each with a raised edge.
  for (int i = 0; i < 6; ++i) {
    const int x = 230 + 60 * i;
    GrFilledBox(x, 20, x + 49, 69, p.swatch[i]);
    GrHLine(x, x + 49, 20, p.light);
    GrVLine(x, 20, 69, p.light);
    GrHLine(x, x + 49, 69, p.shadow);
    GrVLine(x + 49, 20, 69, p.shadow);
  }
  // Exclusive-or over the swatches: the band shows every swatch's complement.
  GrFilledBox(230, 40, 579, 49, p.frame | GrXOR);

  for (int n = 0; n < kClicks; ++n) {
    const Slot s = bar_slot(n);
    GrBox(s.x1 - 1, s.y1 - 1, s.x2 + 1, s.y2 + 1, p.frame);
  }
}

void draw_lines(const Palette& p) {
  const int x1 = 230, y1 = 100, x2 = 590, y2 = 300;
  GrBox(x1, y1, x2, y2, p.frame);
  for (int y = y1 + 10; y < y2; y += 20) {
    GrHLine(x1 + 5, x2 - 5, y, p.shadow);
  }
  for (int x = x1 + 10; x < x2; x += 20) {
    GrVLine(x, y1 + 5, y2 - 5, p.shadow);
  }
  // A fan of diagonals from the bottom-left corner.
  for (int i = 0; i <= 8; ++i) {
    GrLine(x1 + 1, y2 - 1, x1 + 1 + i * (x2 - x1 - 2) / 8, y1 + 1, p.line);
  }
  GrLine(20, 180, 200, 300, p.swatch[4]);
  GrLine(200, 180, 20, 300, p.swatch[5]);
}

void mark_click(const Palette& p, int n, const MouseEvent& ev) {
  const int color = (ev.flags & M_RIGHT_DOWN) ? p.mark[1] : (ev.flags & M_MIDDLE_DOWN) ? p.mark[2] : p.mark[0];
  GrFilledBox(ev.x - kMarkRadius, ev.y - kMarkRadius, ev.x + kMarkRadius, ev.y + kMarkRadius, color);
  GrHLine(ev.x - kMarkRadius - 2, ev.x + kMarkRadius + 2, ev.y, p.light | GrXOR);
  GrVLine(ev.x, ev.y - kMarkRadius - 2, ev.y + kMarkRadius + 2, p.light | GrXOR);

  const Slot s = bar_slot(n);
  GrFilledBox(s.x1, s.y1, s.x2, s.y2, p.bar);
  // The filled slots share one cell, so the earlier ones brighten too: the new
  // colour must show on pixels that were drawn before it was set.
  GrSetColor(p.bar, 0, 64 + 191 * (n + 1) / kClicks, 0);
}

void run_clicks(const Palette& p) {
  MouseEventMode(1);
  MouseInit();
  MouseSetColors(p.pointer_fill, p.pointer_outline);
  MouseDisplayCursor();
  MouseSetCursorMode(0);
  MouseEventEnable(1, 1);
  for (int n = 0; n < kClicks;) {
    MouseEvent ev{};
    MouseGetEvent(M_BUTTON_DOWN | M_KEYPRESS, &ev);
    if (ev.flags & M_KEYPRESS) {
      if (ev.key == KEY_ESC) break;
      continue;
    }
    mark_click(p, n++, ev);
  }
  MouseUnInit();
}

}  // namespace

int main() {
  GrSetMode(7);
  const Palette palette = allocate_palette();
  GrClearScreen(palette.background);
  draw_frames(palette);
  draw_lines(palette);
  // Without a mouse the clicks, the point of the demo, cannot happen: the scene
  // stays drawn (and saved, with BEVEL_SHOT) and the run says why it stopped.
  const bool mouse = MouseDetect() != 0;
  if (mouse) run_clicks(palette);
  GrSetMode(3);
  if (!mouse) {
    std::fputs("bevel-kitdemo: no mouse: the display driver has no pointer device (connect a mouse or touch "
               "screen; on the memory driver give BEVEL_INPUT an input script)\n",
               stderr);
    return 1;
  }
  return 0;
}
