// What a .fnt file may hold, shared by the loader and the font tools so that the
// tools never write a font the loader would refuse.
#pragma once

namespace bevel::fnt_limits {

// One glyph's bytes, ((width + 7) / 8) * height: a fixed-width font's record keeps
// it in a signed 16-bit field, and the loader applies the same bound to every
// glyph of a proportional font.
constexpr long kMaxGlyphBytes = 32767;

// The widest and tallest cell the tools write (the loader's own bound is the
// glyph size above).
constexpr int kMaxCellSide = 4096;

// The glyph block's length is read as a signed 32-bit count by the loader.
constexpr unsigned long kMaxGlyphBlock = 0x7FFFFFFF;

constexpr long glyph_bytes(long width, long height) { return (width + 7) / 8 * height; }

}  // namespace bevel::fnt_limits
