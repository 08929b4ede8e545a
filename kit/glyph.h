// The glyph painter's two paths: the table-driven one the kit uses, and a pixel-by-
// pixel reference that must paint exactly the same pixels.
#pragma once

#include <cstdint>

#include "kit/kit.h"

namespace bevel::kit {

// (x, y) is the frame pixel of the glyph's top-left corner; the whole glyph lies
// inside the frame. `pixel_mask` is the mode's (screen().pixel_mask).
void draw_glyph_general(const GrFrame& f, int x, int y, int w, int h, const uint8_t* bits, int fg, int bg);
void draw_glyph_by_pixel(const GrFrame& f, int x, int y, int w, int h, const uint8_t* bits, int fg, int bg);
// An opaque 8-pixel-wide glyph in a byte frame; fg and bg are pixel bytes repeated.
void draw_opaque_cell8(uint8_t* line, intptr_t pitch, const uint8_t* bits, int h, uint64_t fg, uint64_t bg);

// The painter: the usual text cell goes straight to its own loop, without the set-up
// of the general path.
inline void draw_glyph(const GrFrame& f, int x, int y, int w, int h, const uint8_t* bits, int fg, int bg,
                       uint32_t pixel_mask) {
  if (f.bytes_per_pixel == 1 && w == 8 && ((fg | bg) & GrCMODEMASK) == 0) {
    constexpr uint64_t kBytes = 0x0101010101010101ull;
    draw_opaque_cell8(f.data + static_cast<intptr_t>(y) * f.pitch + x, f.pitch, bits, h,
                      (static_cast<uint32_t>(fg) & pixel_mask & 0xFF) * kBytes,
                      (static_cast<uint32_t>(bg) & pixel_mask & 0xFF) * kBytes);
    return;
  }
  draw_glyph_general(f, x, y, w, h, bits, fg, bg);
}

}  // namespace bevel::kit
