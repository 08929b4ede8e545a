// Reading characters of the three character types, and the colour tables of
// attribute text. Shared by measuring, drawing and text regions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bevel/detail/text.h"

// Any character type other than word or attribute text counts as byte text.
inline int char_type(int8_t chrtype) {
  return chrtype == GR_WORD_TEXT || chrtype == GR_ATTR_TEXT ? chrtype : GR_BYTE_TEXT;
}

// Any direction other than the four counts as rightwards.
inline int text_direction(int8_t direct) {
  return direct >= GR_TEXT_RIGHT && direct <= GR_TEXT_UP ? direct : GR_TEXT_RIGHT;
}

inline Font* font_or_default(Font* font) { return font != nullptr ? font : _GrGetDefaultFont(); }

inline int char_bytes(int type) { return type == GR_BYTE_TEXT ? 1 : 2; }

// The whole cell: a byte, or a 16-bit little-endian value.
inline unsigned read_cell(const uint8_t* p, int type) {
  return type == GR_BYTE_TEXT ? p[0] : static_cast<unsigned>(p[0] | (p[1] << 8));
}

// The character code of a cell: attribute text keeps its character in the low byte.
inline unsigned cell_code(unsigned cell, int type) { return type == GR_ATTR_TEXT ? (cell & 0xFFu) : cell; }

inline unsigned cell_attr(unsigned cell) { return cell >> 8 & 0xFFu; }

inline bool in_font(const Font& f, unsigned code) { return code >= f.firstchar && code <= f.lastchar; }

// The glyphs of a fixed-width font by code, a null one for a code the font lacks,
// with one unsigned comparison and no branch: a text's codes are not predictable,
// and a mispredicted cell cost as much as painting it. The font's fields are copied
// in, so that stores of the glyphs cannot make every look-up read them again.
struct FixedGlyphs {
  explicit FixedGlyphs(const Font& f)
      : bitmap(f.bitmap), first(f.firstchar), span(f.lastchar >= f.firstchar ? f.lastchar - f.firstchar : 0),
        none(f.lastchar < f.firstchar), size(static_cast<uint16_t>(f.glyphsize)) {}
  const uint8_t* bitmap;
  unsigned first, span;
  bool none;  // an empty range
  uint32_t size;  // 32 bits, as the code's index: the offset is one widening multiply

  const uint8_t* operator()(unsigned code) const {
    const unsigned index = code - first;
    const bool in = index <= span && !none;
    const uint8_t* glyph = bitmap + static_cast<size_t>(in ? index : 0) * size;
    return in ? glyph : nullptr;
  }

  // The glyphs of `n` byte codes; with `spaces_blank`, a space is a blank cell too.
  // (In fixedglyphs.cpp: a loop the compiler widens, built for the machine's vectors.)
  void of_bytes(const uint8_t* codes, int n, const uint8_t** out, bool spaces_blank) const;
};

// Colour `index` of a TextColorTable. A missing table, or one that holds no colour,
// gives ColorNone: that part of the cell is left as it is.
inline int table_color(const TextColorTable* table, unsigned index) {
  if (table == nullptr || table[0] <= 0) return ColorNone;
  auto n = static_cast<unsigned>(table[0]);
  return index < n ? table[index + 1] : table[n];
}

struct AttrColors {
  int fg, bg, underline;
};

inline AttrColors attr_colors(unsigned attr, const TextColorTable* fgtable, const TextColorTable* bgtable,
                             const Font& font) {
  return {table_color(fgtable, attr & 0x0Fu), table_color(bgtable, attr >> 4 & 0x07u),
          (attr & 0x80u) != 0 ? static_cast<int>(font.underline) : 0};
}
