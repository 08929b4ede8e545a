// The 8-pixel text cell at every height the painter may meet: the adapter fonts'
// heights have straight-line loops of their own, every other height the general
// row loop, and each must paint what the pixel-by-pixel reference paints.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kit/draw/glyph.h"
#include "bevel/kit.h"

namespace {

struct Colours {
  const char* what;
  int fg, bg;
};

const Colours kColours[] = {
    {"opaque", 0x2C, 0xD3},
    {"opaque, equal colours", 0x41, 0x41},
    {"on a filled box", 0x2C, ColorNone},
};

TEST(GlyphCell, EveryHeightMatchesThePixelReference) {
  GrSetMode(6);  // the painter takes the pixel mask from the mode
  std::mt19937 rng(8814);
  const int w = 24, h = 40, pitch = 29;  // an odd pitch: cells start off a word boundary
  for (const Colours& c : kColours) {
    for (int gh = 1; gh <= 33; ++gh) {
      std::vector<uint8_t> bits(static_cast<size_t>(gh));
      for (auto& b : bits) b = static_cast<uint8_t>(rng());
      bits[0] = 0x00, bits[gh - 1] = 0xFF;  // an all-clear and an all-set row at the ends
      std::vector<uint8_t> a(static_cast<size_t>(pitch) * h), b;
      for (auto& v : a) v = static_cast<uint8_t>(rng());
      b = a;
      GrFrame fa{a.data(), w, h, pitch, 1}, fb{b.data(), w, h, pitch, 1};
      const int x = 1 + gh % 13, y = 3;
      bevel::kit::draw_glyph(fa, x, y, 8, gh, bits.data(), c.fg, c.bg, 0xFF);
      bevel::kit::draw_glyph_by_pixel(fb, x, y, 8, gh, bits.data(), c.fg, c.bg, 0xFF);
      ASSERT_EQ(a, b) << c.what << ", height " << gh;
    }
  }
}

}  // namespace
