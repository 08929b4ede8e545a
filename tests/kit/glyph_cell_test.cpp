// The 8-pixel text cell at every height the painter may meet: the adapter fonts'
// heights have straight-line loops of their own, every other height the general
// row loop, and each must paint what the pixel-by-pixel reference paints.
#include <gtest/gtest.h>

#include <random>
#include <utility>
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

// Runs of opaque 8-pixel cells, on every path (this machine's fastest, and the portable
// loops at its widest vectors and no wider than 32 and 16 bytes, the width of arm's
// NEON), against the reference a glyph at a time: every height around the vector
// loops' groups of eight rows, counts that leave every remainder of their steps of
// eight, four, two and one cells, blank cells among the glyphs, and pixels of every
// mode; each run of glyph pointers, then a run by byte codes.
TEST(GlyphCell, RunsOnEveryPathMatchThePixelReference) {
  struct Mode {
    int bytes_per_pixel;
    uint32_t pixel_mask;
    int fg, bg;
  };
  const Mode modes[] = {{1, 0x01, 1, 0}, {1, 0x0F, 0x0E, 0x13}, {1, 0xFF, 0x2C, 0xD3}, {1, 0xFF, 0x41, 0x41},
                        {2, 0x7FFF, 0x7C1F, 0x02A5}};
  std::mt19937 rng(5150);
  for (const Mode& m : modes) {
    for (const auto& [path, path_name] : {std::pair{bevel::kit::GlyphPath::best, "best"},
                                          std::pair{bevel::kit::GlyphPath::portable, "portable"},
                                          std::pair{bevel::kit::GlyphPath::portable32, "portable, 32-byte vectors"},
                                          std::pair{bevel::kit::GlyphPath::portable16, "portable, 16-byte vectors"}}) {
      for (int gh = 1; gh <= 34; ++gh) {
        for (int count : {1, 2, 3, 4, 5, 7, 8, 9, 12, 16, 19, 40, 133}) {
          const int w = 8 * count + 11, h = gh + 4, pitch = w * m.bytes_per_pixel + 5;
          std::vector<std::vector<uint8_t>> bits(static_cast<size_t>(count));
          std::vector<const uint8_t*> glyphs;
          for (int i = 0; i < count; ++i) {
            bits[i].resize(static_cast<size_t>(gh));
            for (auto& b : bits[i]) b = static_cast<uint8_t>(rng());
            bits[i][0] = 0xFF, bits[i][gh - 1] = static_cast<uint8_t>(0x81 + i);  // a full row, then each cell's own
            glyphs.push_back(i % 5 == 2 ? nullptr : bits[i].data());                // a blank cell now and then
          }
          std::vector<uint8_t> a(static_cast<size_t>(pitch) * h), b;
          for (auto& v : a) v = static_cast<uint8_t>(rng());
          b = a;
          GrFrame fa{a.data(), w, h, pitch, m.bytes_per_pixel}, fb{b.data(), w, h, pitch, m.bytes_per_pixel};
          const int x = 1 + gh % 3, y = 2;
          bevel::kit::draw_glyph_run(fa, x, y, 8, gh, glyphs.data(), count, m.fg, m.bg, m.pixel_mask, path);
          const std::vector<uint8_t> blank(static_cast<size_t>(gh), 0);
          for (int i = 0; i < count; ++i) {
            const uint8_t* g = glyphs[i] != nullptr ? glyphs[i] : blank.data();
            bevel::kit::draw_glyph_by_pixel(fb, x + 8 * i, y, 8, gh, g, m.fg, m.bg, m.pixel_mask);
          }
          ASSERT_EQ(a, b) << path_name << " path, "
                          << m.bytes_per_pixel << " bytes a pixel, mask " << m.pixel_mask << ", height " << gh
                          << ", " << count << " cells";

          // The same cells by byte code from a font of every code, gh bytes a glyph; the
          // glyphs at the array's ends among them.
          std::vector<uint8_t> font(static_cast<size_t>(256 * gh)), codes(static_cast<size_t>(count));
          for (auto& v : font) v = static_cast<uint8_t>(rng());
          for (int i = 0; i < count; ++i) codes[i] = static_cast<uint8_t>(i % 6 == 1 ? 255 : i % 6 == 4 ? 0 : rng());
          std::vector<uint8_t> run = a, ref = a;
          GrFrame frun{run.data(), w, h, pitch, m.bytes_per_pixel}, fref{ref.data(), w, h, pitch, m.bytes_per_pixel};
          bevel::kit::draw_glyph_codes(frun, x, y, 8, gh, {font.data(), static_cast<size_t>(gh), codes.data()}, count,
                                       m.fg, m.bg, m.pixel_mask, path);
          for (int i = 0; i < count; ++i)
            bevel::kit::draw_glyph_by_pixel(fref, x + 8 * i, y, 8, gh, font.data() + codes[i] * gh, m.fg, m.bg,
                                            m.pixel_mask);
          ASSERT_EQ(run, ref) << path_name << " path by code, "
                          << m.bytes_per_pixel << " bytes a pixel, mask " << m.pixel_mask << ", height " << gh
                          << ", " << count << " cells";
        }
      }
    }
  }
}
