// bevel toolkit: where a window's title bar lies, for the bar itself and for the
// window that paints the rows around it.
#pragma once

#include <cstdint>

#include "bevel/window.h"

// The bottom row of the title bar of a window whose top edge is y1: the bar is
// MaxY / 30 high whatever the window's height, below the frame's top line.
inline int64_t title_bar_bottom(int64_t y1) { return y1 + Graphic::MaxY / 30 + 1; }
