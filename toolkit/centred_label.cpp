#include "toolkit/centred_label.h"

#include <algorithm>

#include "bevel/window.h"
#include "toolkit/run_failure.h"

LabelCorner centre_label(const String& label, int length, const String& family, int x1, int y1, int x2, int y2,
                         int fg, int bg, const char* failure, TextOption& option) {
  const int cell_width = length > 0 ? (x2 - x1) / length : x2 - x1;
  const int cell_height = y2 - y1;
  const int room_w = x2 - x1 + 1;
  const int room_h = y2 - y1 + 1;
  const bool found = bevel::toolkit::choose_font(cell_width, cell_height, family, option, failure);
  if (found) {
    // Each retry asks for a cell lower than the font last found and must find a lower
    // font, so the loop ends after at most as many tries as the family has sizes.
    while (GrStringWidth(label.c_str(), length, &option) > room_w ||
           GrStringHeight(label.c_str(), length, &option) > room_h) {
      TextOption smaller = option;
      const int below = GrFontHeight(&option) - 1;
      if (below < 1 || GrFindBestFont(cell_width, below, 0, family.c_str(), &smaller) == nullptr) break;
      const int was = GrFontHeight(&option);
      option = smaller;
      // A font file may be taller than its directory entry says: a retry that finds
      // no lower font would find the same one again, for ever.
      if (GrFontHeight(&option) >= was) break;
    }
  }
  option.fgcolor = fg;
  option.bgcolor = bg;
  const int w = GrStringWidth(label.c_str(), length, &option);
  const int h = GrStringHeight(label.c_str(), length, &option);
  return LabelCorner{x1 + (x2 - x1 - w) / 2, y1 + (y2 - y1 - h) / 2, found};
}

void draw_label_inside(const String& label, int length, int x, int y, const TextOption& option, int x1, int y1,
                       int x2, int y2) {
  int cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
  GrGetClipBox(&cx1, &cy1, &cx2, &cy2);
  const int lx1 = std::max(cx1, std::min(x1, x2)), ly1 = std::max(cy1, std::min(y1, y2));
  const int lx2 = std::min(cx2, std::max(x1, x2)), ly2 = std::min(cy2, std::max(y1, y2));
  if (lx1 <= lx2 && ly1 <= ly2) {
    GrSetClipBox(lx1, ly1, lx2, ly2);
    GrDrawString(label.c_str(), length, x, y, &option);
    GrSetClipBox(cx1, cy1, cx2, cy2);
  }
}
