/*
 * A button is a framed box with a centred label, and a linked list finds the button under a point
 * and presses it. upcolor and downcolor swap the colours in `frame` and redraw through fdraw,
 * which uses the label corner and font that locate stored last.
 */
#include "toolkit/centred_label.h"
#include "toolkit/textdefaults.h"
#include "bevel/window.h"

namespace {

FrameColors raised_colors() {
  return FrameColors{Wcp.button_face, Wcp.button_highlight, Wcp.button_shadow, Wcp.button_shadow,
                     Wcp.button_highlight};
}

}  // namespace

// The frame starts with the raised colours, so a button drawn before any press
// (visible 2, drawn by add_x) shows its rest look.
Button::Button(int x1, int y1, int x2, int y2, String label, int visible, int enabled, String family)
    : Box(x1, y1, x2, y2, Wcp.button_shadow),
      frame(raised_colors()),
      label_len(static_cast<int>(label.length())),
      label(label),
      family(family),
      text_x(x1),
      text_y(y1),
      option(unfilled_text_option()),
      event{},
      next(nullptr),
      enabled(enabled),
      visible(visible) {
  // Comes before upcolor, whose drawing needs the corner and font found here.
  if (label_len > 0) locate(x1, y1, x2, y2);
  if (visible == 1) upcolor();
}

Button::~Button() = default;

// The arguments are ignored: the label is centred in the box's own edges, so those must be set
// first.
void Button::locate(int /*x1*/, int /*y1*/, int /*x2*/, int /*y2*/) {
  const LabelCorner corner = centre_label(label, label_len, family, xx1, yy1, xx2, yy2, Wcp.button_text,
                                          Wcp.button_face, "Null from GrFind in button", option);
  text_x = corner.x;
  text_y = corner.y;
}

void Button::upcolor() {
  if (visible == 0) return;
  frame = raised_colors();
  fdraw();
}

void Button::downcolor() {
  if (visible == 0) return;
  const int face = Wcp.button_face;
  // Edges in the face colour make the bevel vanish, which is the pressed look.
  frame = FrameColors{face, face, face, face, face};
  fdraw();
}

void Button::fdraw() {
  if (visible == 0) return;
  GrFramedBox(xx1, yy1, xx2, yy2, Graphic::MaxX / 100, &frame);
  if (label_len > 0) draw_label_inside(label, label_len, text_x, text_y, option, xx1, yy1, xx2, yy2);
}

void Button::press() {
  if (enabled == 0) return;
  downcolor();
  // The button stays flat until the release; action then starts with the rest look back.
  MouseGetEvent(M_BUTTON_UP, &event);
  upcolor();
  action();
}

void Button::action() {}

// Newest first, so where buttons overlap find returns the one inserted last. The link lives in the
// button, which can therefore be in one list only, once.
void ButtonList::insert(Button* b) {
  if (b == nullptr) return;
  b->next = head;
  head = b;
}

// Strict on all four sides: the edge pixels and the bevel outside them miss.
Button* ButtonList::find(int x, int y) const {
  for (Button* b = head; b != nullptr; b = b->next) {
    if (b->x1() < x && x < b->x2() && b->y1() < y && y < b->y2()) return b;
  }
  return nullptr;
}

void ButtonList::press(int x, int y) {
  if (Button* b = find(x, y)) b->press();
}
