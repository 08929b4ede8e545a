// bevel toolkit: the label of a button or a title bar, centred in its rectangle.
#pragma once

#include "bevel/text.h"
#include "bevel/string.h"

struct LabelCorner {
  int x, y;
  bool font_found;  // false: no font of the family fitted (the failure was shown)
};

// Fills `option` with the best font of `family` for one character cell of the
// `length` characters of `label` in the rectangle (x1, y1)-(x2, y2) (an empty label
// asks for a cell as wide as the rectangle rather than dividing by 0), with the
// colours `fg` on `bg`, and answers the corner that centres the label in the
// rectangle. A proportional family ignores the cell's width, so when the label in
// that font is wider or taller than the rectangle, smaller fonts of the family are
// tried until one fits (or none is left: then the smallest one found stays, and
// draw_label_inside keeps the label on the rectangle). When no font is found at
// all, `failure` goes to the message line and the label is measured in the font the
// option already holds.
LabelCorner centre_label(const String& label, int length, const String& family, int x1, int y1, int x2, int y2,
                         int fg, int bg, const char* failure, TextOption& option);

// Draws the `length` characters of `label` at (x, y) with `option`, clipped to the
// rectangle (x1, y1)-(x2, y2) within the current clip box, which it leaves as it was.
void draw_label_inside(const String& label, int length, int x, int y, const TextOption& option, int x1, int y1,
                       int x2, int y2);
