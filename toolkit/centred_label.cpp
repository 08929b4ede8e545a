#include "toolkit/centred_label.h"

#include "bevel/window.h"
#include "toolkit/run_failure.h"

LabelCorner centre_label(const String& label, int length, const String& family, int x1, int y1, int x2, int y2,
                         int fg, int bg, const char* failure, TextOption& option) {
  const int cell_width = length > 0 ? (x2 - x1) / length : x2 - x1;
  const int cell_height = y2 - y1;
  bevel::toolkit::choose_font(cell_width, cell_height, family, option, failure);
  option.fgcolor = fg;
  option.bgcolor = bg;
  const int w = GrStringWidth(label.c_str(), length, &option);
  const int h = GrStringHeight(label.c_str(), length, &option);
  return LabelCorner{x1 + (x2 - x1 - w) / 2, y1 + (y2 - y1 - h) / 2};
}
