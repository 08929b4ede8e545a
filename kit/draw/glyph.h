// The glyph painter's two paths: the table-driven one the kit uses, and a pixel-by-
// pixel reference that must paint exactly the same pixels.
#pragma once

#include <cstdint>

#include "bevel/kit.h"

namespace bevel::kit {

// (x, y) is the frame pixel of the glyph's top-left corner; the whole glyph lies
// inside the frame. `pixel_mask` holds the bits a pixel of the mode keeps (the colour
// count less one); the painters read nothing but their arguments.
void draw_glyph_general(const GrFrame& f, int x, int y, int w, int h, const uint8_t* bits, int fg, int bg,
                        uint32_t pixel_mask);
void draw_glyph_by_pixel(const GrFrame& f, int x, int y, int w, int h, const uint8_t* bits, int fg, int bg,
                         uint32_t pixel_mask);
// 8-pixel-wide glyphs in a byte frame, fg (and bg) replacing; the colours are pixel
// bytes repeated. Opaque: a text cell; transparent: text on a box already filled.
void draw_opaque_cell8(uint8_t* line, intptr_t pitch, const uint8_t* bits, int h, uint64_t fg, uint64_t bg);
void draw_transparent_cell8(uint8_t* line, intptr_t pitch, const uint8_t* bits, int h, uint64_t fg);
// The same opaque cell in a 16-bit frame; the colours are pixel values repeated.
void draw_opaque_cell16(uint8_t* line, intptr_t pitch, const uint8_t* bits, int h, uint64_t fg, uint64_t bg);

// Which code paints runs of glyphs: the fastest this machine has, or the portable
// loops alone, at the machine's widest vectors or no wider than 16 or 32 bytes (what a
// machine of 128-bit vectors such as arm's NEON, or one with AVX2, runs). The tests
// hold every one to the reference; where no faster path or no such width exists they
// are one.
enum class GlyphPath { best, portable, portable16, portable32 };

// `count` glyphs side by side from (x, y), all inside the frame; a null glyph is a
// blank cell, painted as a glyph with no bit set.
void draw_glyph_run(const GrFrame& f, int x, int y, int w, int h, const uint8_t* const* glyphs, int count, int fg,
                    int bg, uint32_t pixel_mask, GlyphPath path = GlyphPath::best);

// The painter: the usual text cells go straight to their own loops, without the
// set-up of the general path.
inline void draw_glyph(const GrFrame& f, int x, int y, int w, int h, const uint8_t* bits, int fg, int bg,
                       uint32_t pixel_mask) {
  if (f.bytes_per_pixel == 1 && w == 8 && (fg & GrCMODEMASK) == 0) {
    constexpr uint64_t kBytes = 0x0101010101010101ull;
    uint8_t* line = f.data + static_cast<intptr_t>(y) * f.pitch + x;
    const uint64_t fg_bytes = (static_cast<uint32_t>(fg) & pixel_mask & 0xFF) * kBytes;
    if ((bg & GrCMODEMASK) == 0) {
      draw_opaque_cell8(line, f.pitch, bits, h, fg_bytes, (static_cast<uint32_t>(bg) & pixel_mask & 0xFF) * kBytes);
      return;
    }
    if (bg == ColorNone) {
      draw_transparent_cell8(line, f.pitch, bits, h, fg_bytes);
      return;
    }
  }
  if (f.bytes_per_pixel == 2 && w == 8 && ((fg | bg) & GrCMODEMASK) == 0) {
    constexpr uint64_t kWords = 0x0001000100010001ull;
    uint8_t* line = f.data + static_cast<intptr_t>(y) * f.pitch + static_cast<intptr_t>(x) * 2;
    draw_opaque_cell16(line, f.pitch, bits, h, (static_cast<uint32_t>(fg) & 0x7FFF) * kWords,
                       (static_cast<uint32_t>(bg) & 0x7FFF) * kWords);
    return;
  }
  draw_glyph_general(f, x, y, w, h, bits, fg, bg, pixel_mask);
}

}  // namespace bevel::kit
