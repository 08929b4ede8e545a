// Measuring text and fonts.
#include <cstdint>
#include <cstdlib>

#include "text/textchars.h"

namespace {

Font* font_of(const TextOption* option) { return font_or_default(option->font); }

int direction(const TextOption* option) { return text_direction(option->direct); }

// Length along the line before magnification. In a fixed font every cell counts, even one whose
// code the font lacks; in a proportional font such a code adds nothing.
int64_t run_length(const Font& font, const uint8_t* text, int length, int type) {
  if (font.fixed) return int64_t{font.width} * length;
  int64_t sum = 0;
  int step = char_bytes(type);
  for (int i = 0; i < length; ++i) {
    unsigned code = cell_code(read_cell(text + i * step, type), type);
    // The range test has to come first: `widths` has entries for firstchar to lastchar only.
    if (in_font(font, code)) sum += font.widths[code - font.firstchar];
  }
  return sum;
}

// INT32_MIN is left out, so that negating an extent, or taking its std::abs, cannot overflow.
bool fits_int(int64_t v) { return v >= -INT32_MAX && v <= INT32_MAX; }

}  // namespace

// Extents that do not fit a coordinate count as a failed measurement, so such a
// text draws nothing.
int _GrGetTextSize(const void* text, int length, int* xsize, int* ysize, const TextOption* option) {
  int x = 0, y = 0, ok = 0;
  if (option != nullptr && option->xmag > 0 && option->ymag > 0) {
    const Font* font = font_of(option);
    int type = char_type(option->chrtype);
    int64_t len = (text == nullptr || length <= 0)
                      ? 0
                      : run_length(*font, static_cast<const uint8_t*>(text), length, type) * option->xmag;
    // Counted for null or empty text too, which thus measures zero long but one line thick.
    int64_t thick = int64_t{font->height} * option->ymag;
    if (fits_int(len) && fits_int(thick)) {
      int L = static_cast<int>(len), T = static_cast<int>(thick);
      // The signs tell which way the text runs and its lines stack. Five characters of an 8 by 16
      // fixed font at xmag 2, ymag 1 give L = 80, T = 16: right (80, 16), down (-16, 80), left
      // (-80, -16), up (16, -80).
      switch (direction(option)) {
        case GR_TEXT_DOWN: x = -T, y = L; break;
        case GR_TEXT_LEFT: x = -L, y = -T; break;
        case GR_TEXT_UP: x = T, y = -L; break;
        default: x = L, y = T; break;
      }
      ok = 1;
    }
  }
  // Written on failure as well, as zeros: GrStringWidth and GrStringHeight ignore the result and
  // read both values.
  if (xsize != nullptr) *xsize = x;
  if (ysize != nullptr) *ysize = y;
  return ok;
}

int GrStringWidth(const void* text, int length, const TextOption* option) {
  int x, y;
  _GrGetTextSize(text, length, &x, &y, option);
  return std::abs(x);
}

int GrStringHeight(const void* text, int length, const TextOption* option) {
  int x, y;
  _GrGetTextSize(text, length, &x, &y, option);
  return std::abs(y);
}

namespace {
// One character held the way the option's character type reads it.
struct OneChar {
  // Low byte first, as read_cell expects. Byte text reads just the first, so 0x141 measures as
  // 0x41.
  uint8_t bytes[2];
  explicit OneChar(int ch) : bytes{static_cast<uint8_t>(ch & 0xFF), static_cast<uint8_t>(ch >> 8 & 0xFF)} {}
};
}  // namespace

int GrCharWidth(int ch, const TextOption* option) { return GrStringWidth(OneChar(ch).bytes, 1, option); }

int GrCharHeight(int ch, const TextOption* option) { return GrStringHeight(OneChar(ch).bytes, 1, option); }

// Taken from the font's own width field, not from a text. Sideways text swaps the axes: an 8 by 16
// font at xmag 2, ymag 1 is 16 wide rightwards and 16 wide downwards, from its height. An extent
// too large for an int gives 0.
int GrFontWidth(const TextOption* option) {
  if (option == nullptr || option->xmag <= 0 || option->ymag <= 0) return 0;
  const Font* font = font_of(option);
  bool across = direction(option) == GR_TEXT_DOWN || direction(option) == GR_TEXT_UP;
  int64_t w = across ? int64_t{font->height} * option->ymag : int64_t{font->width} * option->xmag;
  return fits_int(w) ? static_cast<int>(w) : 0;
}

int GrFontHeight(const TextOption* option) {
  if (option == nullptr || option->xmag <= 0 || option->ymag <= 0) return 0;
  const Font* font = font_of(option);
  bool across = direction(option) == GR_TEXT_DOWN || direction(option) == GR_TEXT_UP;
  int64_t h = across ? int64_t{font->width} * option->xmag : int64_t{font->height} * option->ymag;
  return fits_int(h) ? static_cast<int>(h) : 0;
}
