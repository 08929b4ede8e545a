// A run of glyphs through _GrDrawCharRun, or by byte code through _GrDrawCharCodes,
// paints what one _GrDrawChar call a glyph paints: at every height, in both pixel
// sizes, with every kind of colour, with blank cells among the glyphs, and with runs
// that reach past the frame's edges.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bevel/detail/kit.h"

namespace {

struct Colours {
  const char* what;
  int fg, bg;
};

const Colours kColours[] = {
    {"opaque", 0x2C, 0x53},
    {"on a filled box", 0x2C, ColorNone},
    {"xor text", 0x2C | GrXOR, 0x11},
    {"opaque text, or background", 0x0E, 0x31 | GrOR},
    {"only the background", ColorNone, 0x35},
};

std::vector<uint8_t> frame_bytes() {
  const GrFrame* f = GrScreenContext()->frame;
  return {f->data, f->data + static_cast<size_t>(f->pitch) * f->height};
}

void scribble(std::mt19937& rng) {
  const GrFrame* f = GrScreenContext()->frame;
  for (size_t i = 0; i < static_cast<size_t>(f->pitch) * f->height; ++i) f->data[i] = static_cast<uint8_t>(rng());
}

struct Case {
  int x, y, w, h, count;
};

// The picture `run` painted from the frame `before`, against the same glyphs painted
// one call each from it.
void expect_single_calls_paint(const std::vector<uint8_t>& before, const std::vector<uint8_t>& run, const Case& c,
                               const std::vector<const uint8_t*>& glyphs, const Colours& colours) {
  const GrFrame* f = GrScreenContext()->frame;
  std::copy(before.begin(), before.end(), f->data);
  for (int i = 0; i < c.count; ++i) _GrDrawChar(c.x + i * c.w, c.y, c.w, c.h, glyphs[i], colours.fg, colours.bg);
  ASSERT_EQ(run, frame_bytes()) << colours.what << ": " << c.count << " glyphs of " << c.w << "x" << c.h
                                << " at (" << c.x << ", " << c.y << ")";
}

// The picture of the run, and of the same glyphs one call each, from one start.
void expect_run_matches_single_calls(std::mt19937& rng, const Case& c, const Colours& colours) {
  const int row_bytes = (c.w + 7) / 8;
  std::vector<std::vector<uint8_t>> bits(static_cast<size_t>(c.count));
  std::vector<const uint8_t*> glyphs(static_cast<size_t>(c.count));
  const std::vector<uint8_t> blank(static_cast<size_t>(row_bytes * c.h), 0);
  std::vector<const uint8_t*> shown(static_cast<size_t>(c.count));
  for (int i = 0; i < c.count; ++i) {
    bits[i].resize(static_cast<size_t>(row_bytes * c.h));
    for (auto& b : bits[i]) b = static_cast<uint8_t>(rng());
    glyphs[i] = i % 5 == 3 ? nullptr : bits[i].data();  // a blank cell now and then
    shown[i] = glyphs[i] != nullptr ? glyphs[i] : blank.data();
  }
  scribble(rng);
  const std::vector<uint8_t> before = frame_bytes();
  _GrDrawCharRun(c.x, c.y, c.w, c.h, glyphs.data(), c.count, colours.fg, colours.bg);
  expect_single_calls_paint(before, frame_bytes(), c, shown, colours);
}

// The same for a run by byte codes of a font of every code, its glyphs `stride` bytes
// apart in one array (the glyphs of codes 0 and 255, at the array's ends, among them).
void expect_codes_match_single_calls(std::mt19937& rng, const Case& c, const Colours& colours, int stride) {
  std::vector<uint8_t> bitmap(static_cast<size_t>(256 * stride));
  for (auto& b : bitmap) b = static_cast<uint8_t>(rng());
  std::vector<uint8_t> codes(static_cast<size_t>(c.count));
  std::vector<const uint8_t*> shown(static_cast<size_t>(c.count));
  for (int i = 0; i < c.count; ++i) {
    codes[i] = static_cast<uint8_t>(i % 7 == 1 ? 255 : i % 7 == 4 ? 0 : rng());
    shown[i] = bitmap.data() + codes[i] * stride;
  }
  scribble(rng);
  const std::vector<uint8_t> before = frame_bytes();
  _GrDrawCharCodes(c.x, c.y, c.w, c.h, bitmap.data(), stride, codes.data(), c.count, colours.fg, colours.bg);
  expect_single_calls_paint(before, frame_bytes(), c, shown, colours);
}

TEST(GlyphRun, PaintsWhatOneCallAGlyphPaints) {
  std::mt19937 rng(4014);
  for (int mode : {6, 9}) {  // byte and 16-bit pixels
    GrSetMode(mode, 160, 120);
    for (const Colours& colours : kColours) {
      for (int h = 1; h <= 33; ++h) expect_run_matches_single_calls(rng, {3, 5, 8, h, 7}, colours);
      for (int w : {1, 5, 9, 12, 16}) expect_run_matches_single_calls(rng, {2, 9, w, 14, 6}, colours);
      // Runs of the usual cell go several glyphs to a store: every count of a group and
      // its remainder, from an odd start.
      for (int count = 1; count <= 10; ++count) expect_run_matches_single_calls(rng, {1, 3, 8, 14, count}, colours);
      for (int count : {5, 11}) expect_run_matches_single_calls(rng, {0, 40, 8, 9, count}, colours);
    }
  }
}

// Runs by code take the opaque loops in the usual case and the pointers' path in every
// other: both, at the usual cell and others, with runs longer than the pointers' groups.
TEST(GlyphRun, ARunOfCodesPaintsWhatOneCallAGlyphPaints) {
  std::mt19937 rng(2727);
  for (int mode : {6, 9}) {
    GrSetMode(mode, 160, 120);
    for (const Colours& colours : kColours) {
      for (int h = 1; h <= 33; ++h) expect_codes_match_single_calls(rng, {3, 5, 8, h, 13}, colours, h);
      for (int count : {1, 7, 8, 9, 16, 17, 19})
        expect_codes_match_single_calls(rng, {1, 3, 8, 14, count}, colours, 14);
      for (int w : {5, 9, 16}) expect_codes_match_single_calls(rng, {2, 9, w, 14, 6}, colours, (w + 7) / 8 * 14);
      expect_codes_match_single_calls(rng, {0, 50, 8, 14, 20}, colours, 17);  // a wider stride than the glyph
    }
    GrSetMode(mode, 640, 60);  // room for more cells than the pointers' groups hold
    for (const Colours& colours : kColours) expect_codes_match_single_calls(rng, {4, 2, 8, 9, 79}, colours, 9);
  }
}

TEST(GlyphRun, ARunPastTheEdgePaintsOnlyTheGlyphsThatFit) {
  std::mt19937 rng(99);
  GrSetMode(6, 160, 120);
  const Case cases[] = {
      {150, 10, 8, 14, 4},   // past the right edge: the first glyph fits, the rest are dropped
      {-12, 10, 8, 14, 4},   // starting left of the frame
      {10, 110, 8, 14, 3},   // below the bottom edge: nothing fits
      {10, -3, 8, 8, 3},     // above the top edge
  };
  for (const Case& c : cases) {
    expect_run_matches_single_calls(rng, c, kColours[0]);
    expect_codes_match_single_calls(rng, c, kColours[0], c.h);
  }
}

TEST(GlyphRun, NothingHappensWithoutGlyphs) {
  GrSetMode(6, 64, 48);
  GrClearScreen(7);
  const std::vector<uint8_t> before = frame_bytes();
  _GrDrawCharRun(0, 0, 8, 8, nullptr, 3, 1, 2);
  const uint8_t* one[] = {nullptr};
  _GrDrawCharRun(0, 0, 8, 8, one, 0, 1, 2);
  _GrDrawCharRun(0, 0, 0, 8, one, 1, 1, 2);
  const uint8_t bitmap[256] = {0xFF}, codes[] = {0};
  _GrDrawCharCodes(0, 0, 8, 1, nullptr, 1, codes, 1, 1, 2);
  _GrDrawCharCodes(0, 0, 8, 1, bitmap, 1, nullptr, 1, 1, 2);
  _GrDrawCharCodes(0, 0, 8, 1, bitmap, 1, codes, 0, 1, 2);
  _GrDrawCharCodes(0, 0, 8, 1, bitmap, -1, codes, 1, 1, 2);
  EXPECT_EQ(before, frame_bytes());
}

}  // namespace
