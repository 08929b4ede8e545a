// The glyph painter's two paths: the table-driven one the kit uses, and a pixel-by-
// pixel reference that must paint exactly the same pixels.
#pragma once

#include <cstddef>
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

// The glyphs of a run by byte code, from one array of glyphs of equal strides: cell i's
// glyph is the `stride` bytes from bitmap + codes[i] * stride.
struct GlyphCodes {
  const uint8_t* bitmap;
  size_t stride;
  const uint8_t* codes;
  // As the painter's loops take any source of glyphs: cell i's glyph (never null, as no
  // cell is blank), and the run from cell i on.
  const uint8_t* raw(int i) const { return bitmap + size_t{codes[i]} * stride; }
  const uint8_t* operator[](int i) const { return raw(i); }
  GlyphCodes operator+(int i) const { return {bitmap, stride, codes + i}; }
};

// The usual run, 8-pixel cells in two replacing colours, goes to the opaque loops: the
// first cell's top-left pixel, the frame's bytes a pixel, and the colours as pixel
// bytes or words repeated over 8 bytes; a null line for any other run.
struct OpaqueCells {
  uint8_t* line;
  int bpp;
  uint64_t fg, bg;
};
inline OpaqueCells opaque_cells(const GrFrame& f, int x, int y, int w, int fg, int bg, uint32_t pixel_mask) {
  if (w != 8 || ((fg | bg) & GrCMODEMASK) != 0) return {nullptr, 0, 0, 0};
  uint8_t* line = f.data + static_cast<intptr_t>(y) * f.pitch + static_cast<intptr_t>(x) * f.bytes_per_pixel;
  if (f.bytes_per_pixel == 1) {
    constexpr uint64_t kBytes = 0x0101010101010101ull;
    return {line, 1, (static_cast<uint32_t>(fg) & pixel_mask & 0xFF) * kBytes,
            (static_cast<uint32_t>(bg) & pixel_mask & 0xFF) * kBytes};
  }
  if (f.bytes_per_pixel == 2) {
    constexpr uint64_t kWords = 0x0001000100010001ull;
    return {line, 2, (static_cast<uint32_t>(fg) & 0x7FFF) * kWords, (static_cast<uint32_t>(bg) & 0x7FFF) * kWords};
  }
  return {nullptr, 0, 0, 0};
}

// The opaque loops on a run by code (`line` and the colours as opaque_cells gives them),
// and every other run by code, through runs of glyph pointers.
void opaque_code_run(int bpp, uint8_t* line, intptr_t pitch, const GlyphCodes& cells, int count, int h, uint64_t fg,
                     uint64_t bg, GlyphPath path);
void draw_codes_as_list(const GrFrame& f, int x, int y, int w, int h, const GlyphCodes& cells, int count, int fg,
                        int bg, uint32_t pixel_mask, GlyphPath path);

// The pixels draw_glyph_run paints with those glyphs, without an array of pointers:
// the opaque loops take each glyph's address from its code. Inline, so that the
// usual run goes from the caller straight to its loops.
inline void draw_glyph_codes(const GrFrame& f, int x, int y, int w, int h, const GlyphCodes& cells, int count, int fg,
                             int bg, uint32_t pixel_mask, GlyphPath path = GlyphPath::best) {
  if (const OpaqueCells o = opaque_cells(f, x, y, w, fg, bg, pixel_mask); o.line != nullptr)
    return opaque_code_run(o.bpp, o.line, f.pitch, cells, count, h, o.fg, o.bg, path);
  draw_codes_as_list(f, x, y, w, h, cells, count, fg, bg, pixel_mask, path);
}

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
