#include "toolkit/textdefaults.h"
#include "bevel/window.h"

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
  yy2 = y1 + Graphic::MaxY / 30 + 1;
  // An empty title asks for a cell as wide as the whole bar rather than dividing
  // by its length of 0.
  const int cell_width = title_len > 0 ? (xx2 - xx1) / title_len : xx2 - xx1;
  const int cell_height = yy2 - yy1;
  if (GrFindBestFont(cell_width, cell_height, 0, family.c_str(), &option) == nullptr) {
    mess_i("Null returned from GrFind", 0);
  }
  option.fgcolor = Wcp.char_act_title;
  option.bgcolor = Wcp.active_title_bar;
  const int w = GrStringWidth(title.c_str(), title_len, &option);
  const int h = GrStringHeight(title.c_str(), title_len, &option);
  text_x = (xx2 - xx1 - w) / 2 + xx1;
  text_y = (yy2 - yy1 - h) / 2 + yy1;
}

void Title_Bar::fdraw() {
  GrFilledBox(xx1, yy1, xx2, yy2, color);
  GrDrawString(title.c_str(), title_len, text_x, text_y, &option);
}

void Title_Bar::cdraw() {
  GrSetContext(context);
  fdraw();
}
