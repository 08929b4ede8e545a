// The glyph painter's two paths: the table-driven one the kit uses, and a pixel-by-
// pixel reference that must paint exactly the same pixels.
#pragma once

#include <cstdint>

#include "kit/kit.h"

namespace bevel::kit {

// (x, y) is the frame pixel of the glyph's top-left corner; the whole glyph lies
// inside the frame.
void draw_glyph(const GrFrame& f, int x, int y, int w, int h, const uint8_t* bits, int fg, int bg);
void draw_glyph_by_pixel(const GrFrame& f, int x, int y, int w, int h, const uint8_t* bits, int fg, int bg);

}  // namespace bevel::kit
