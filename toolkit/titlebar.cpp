#include "toolkit/centred_label.h"
#include "toolkit/textdefaults.h"
#include "toolkit/title_bar_layout.h"
#include "bevel/window.h"
#include "bevel/detail/text.h"

// The rectangle keeps Box's default until the owner calls locate.
Title_Bar::Title_Bar(const char* title, const char* family)
    : text_x(0),
      text_y(0),
      title(title),
      title_len(static_cast<int>(this->title.length())),
      family(family),
      option(unfilled_text_option()) {
  color = Wcp.active_title_bar;
}

Title_Bar::~Title_Bar() = default;

void Title_Bar::locate(int x1, int y1, int x2, int /*y2*/) {
  xx1 = x1 + 1;
  yy1 = y1 + 1;
  xx2 = x2 - 1;
  yy2 = static_cast<int>(title_bar_bottom(y1));
  const int fg = Wcp.char_act_title, bg = Wcp.active_title_bar;
  Layout& l = laid_out_;
  if (l.valid && l.xx1 == xx1 && l.yy1 == yy1 && l.xx2 == xx2 && l.yy2 == yy2 && l.fg == fg && l.bg == bg &&
      l.title_len == title_len && l.title == title && l.family == family && l.font_path == GrGetFontPath() &&
      l.font_generation == _GrFontGeneration()) {
    // The search would find the same font and the title measure the same: a redraw
    // does not look the font up again. (The option is given back whole, as a lookup
    // fills it afresh.)
    option = l.option;
    text_x = l.text_x;
    text_y = l.text_y;
    return;
  }
  const LabelCorner corner =
      centre_label(title, title_len, family, xx1, yy1, xx2, yy2, fg, bg, "Null returned from GrFind", option);
  text_x = corner.x;
  text_y = corner.y;
  // A failed lookup is not kept: the next locate searches again, and says so again.
  l.valid = corner.font_found;
  if (l.valid) {
    l.xx1 = xx1, l.yy1 = yy1, l.xx2 = xx2, l.yy2 = yy2, l.fg = fg, l.bg = bg, l.title_len = title_len;
    l.title = title, l.family = family;
    l.font_path = GrGetFontPath();  // (after the lookup: a first one may have set it)
    l.font_generation = _GrFontGeneration();
    l.option = option;
    l.text_x = text_x, l.text_y = text_y;
  }
}

void Title_Bar::fdraw() {
  GrFilledBox(xx1, yy1, xx2, yy2, color);
  draw_label_inside(title, title_len, text_x, text_y, option, xx1, yy1, xx2, yy2);
}

void Title_Bar::cdraw() {
  GrSetContext(context);
  fdraw();
}
