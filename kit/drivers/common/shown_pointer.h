// The kit's arrow as a driver shows it: whether, where, and in which colours, each
// colour number turned into the driver's own pixel or colour type.
#pragma once

#include "bevel/kit.h"

template <class Colour>
struct ShownPointer {
  bool visible = false;
  int x = 0, y = 0;
  Colour fill{}, outline{};
  bool operator==(const ShownPointer&) const = default;
};

// The pointer now. `here` says whether the display shows it at all (the window has
// the mouse, the page's canvas has it); `colour_of` turns a colour number into a
// Colour. An invisible pointer keeps its other fields at their zero values, so that
// two invisible ones compare equal.
template <class Colour, class ColourOf>
ShownPointer<Colour> pointer_now(bool here, ColourOf colour_of) {
  const MouseCursorState state = MouseGetCursorState();
  ShownPointer<Colour> p;
  p.visible = state.shown && here;
  if (!p.visible) return p;
  p.x = state.x;
  p.y = state.y;
  p.fill = colour_of(state.fg);
  p.outline = colour_of(state.bg);
  return p;
}
