// The four write operations and ColorNone in byte and 16-bit frames, and the fast
// fill and glyph paths against their pixel-by-pixel references.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "kit/draw/fill.h"
#include "kit/draw/glyph.h"
#include "bevel/detail/kit.h"

namespace {

struct OpCase {
  int mode;
  int old_pixel;
  int color;
  int want;
};

// Each operation in each frame width, through a fill, a line, a plot, a block and a
// glyph (set bits in the colour under test, clear bits in ColorNone).
const OpCase kOps[] = {
    {6, 0x5A, 0x0F, 0x0F},              {6, 0x5A, GrXOR | 0x0F, 0x55},
    {6, 0x5A, GrOR | 0x0F, 0x5F},       {6, 0x5A, GrAND | 0x0F, 0x0A},
    {6, 0x5A, ColorNone, 0x5A},         {6, 0x5A, 0x1FF, 0xFF},  // past the count: wraps
    {5, 0x0A, GrXOR | 0x03, 0x09},      {5, 0x0A, 0x1F, 0x0F},
    {9, 0x1234, 0x7C1F, 0x7C1F},        {9, 0x1234, GrXOR | 0x7FFF, 0x6DCB},
    {9, 0x1234, GrOR | 0x4001, 0x5235}, {9, 0x1234, GrAND | 0x0FF0, 0x0230},
    {9, 0x1234, ColorNone, 0x1234},     {4, 1, GrXOR | 1, 0},
};

TEST(WriteOps, EveryOperationInEveryFrame) {
  static const uint8_t solid[3] = {0xFF, 0xFF, 0xFF};
  for (const OpCase& c : kOps) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " old 0x" << std::hex << c.old_pixel << " colour 0x"
                                    << c.color);
    GrSetMode(c.mode);
    GrClearScreen(c.old_pixel);
    GrFilledBox(10, 10, 29, 12, c.color);
    GrHLine(40, 59, 10, c.color);
    GrVLine(70, 10, 20, c.color);
    GrLine(80, 10, 90, 15, c.color);
    GrPlot(100, 10, c.color);
    _GrSetPixel(101, 10, c.color);
    _GrSetPixBlock(110, 10, 9, 3, c.color);
    _GrDrawChar(120, 10, 20, 1, solid, c.color, ColorNone);  // a glyph wider than a byte
    for (int x : {10, 29, 40, 59, 70, 80, 90, 100, 101, 110, 118, 120, 127, 128, 139}) {
      int y = x == 90 ? 15 : 10;
      EXPECT_EQ(GrPixel(x, y), c.want) << "at x " << x;
    }
    EXPECT_EQ(GrPixel(140, 10), c.old_pixel) << "past the glyph";
    EXPECT_EQ(GrPixel(9, 10), c.old_pixel) << "before the box";
  }
}

TEST(WriteOps, ColorNoneGlyphBackgroundIsTransparentAndForegroundPaints) {
  GrSetMode(6);
  GrClearScreen(9);
  const uint8_t bits[2] = {0xA5, 0x0F};
  _GrDrawChar(0, 0, 8, 2, bits, 3, ColorNone);
  _GrDrawChar(0, 2, 8, 2, bits, ColorNone, 4);
  const int want[4][8] = {{3, 9, 3, 9, 9, 3, 9, 3}, {9, 9, 9, 9, 3, 3, 3, 3},
                          {9, 4, 9, 4, 4, 9, 4, 9}, {4, 4, 4, 4, 9, 9, 9, 9}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(GrPixel(x, y), want[y][x]) << x << "," << y;
}

// Random frames, rectangles and glyphs: the fast paths paint exactly what the
// references paint. Seeded, so a failure repeats.
class FastPaths : public ::testing::TestWithParam<int> {};

// Both fill paths (this machine's fastest and the portable loops) in frames of short
// rows and of rows long enough for the long-run path, rows packed or not.
TEST_P(FastPaths, FillMatchesThePixelReference) {
  const int bpp = GetParam();
  const uint32_t mask = bpp == 1 ? 0xFF : 0x7FFF;
  std::mt19937 rng(1234 + bpp);
  struct Shape {
    int w, h, iterations;
  };
  for (const Shape shape : {Shape{67, 9, 400}, Shape{1100, 5, 60}}) {
    for (const auto path : {bevel::kit::FillPath::best, bevel::kit::FillPath::portable}) {
      const int w = shape.w, h = shape.h;
      for (int iter = 0; iter < shape.iterations; ++iter) {
        // Odd iterations: rows back to back and whole rows filled (the one-run path);
        // even ones: an odd pitch, so rows start unaligned.
        const bool packed = iter % 2 == 1;
        const int pitch = packed ? w * bpp : w * bpp + 5;
        std::vector<uint8_t> a(static_cast<size_t>(pitch) * h), b;
        for (auto& v : a) v = static_cast<uint8_t>(rng());
        if (bpp == 2)
          for (int y = 0; y < h; ++y) a[static_cast<size_t>(y) * pitch + 2 * w - 1] &= 0x7F;
        b = a;
        GrFrame fa{a.data(), w, h, pitch, bpp}, fb{b.data(), w, h, pitch, bpp};
        int x = packed ? 0 : static_cast<int>(rng() % w), y = static_cast<int>(rng() % h);
        int rw = packed ? w : 1 + static_cast<int>(rng() % (w - x)), rh = 1 + static_cast<int>(rng() % (h - y));
        if (!packed && iter % 4 == 0) x = static_cast<int>(rng() % 7), rw = w - x;  // a long row from any start
        int color = static_cast<int>((rng() & GrCMODEMASK) | (rng() & mask));
        if (iter % 5 == 0) color = (color & GrCMODEMASK) | (bpp == 1 ? 0x11 : 0x2121);  // equal bytes: memset
        bevel::kit::Paint p = bevel::kit::paint_of(color, mask);
        bevel::kit::fill_rect(fa, x, y, rw, rh, p, path);
        bevel::kit::fill_rect_by_pixel(fb, x, y, rw, rh, p);
        ASSERT_EQ(a, b) << (path == bevel::kit::FillPath::best ? "best" : "portable") << " path, iteration "
                        << iter << ": " << rw << "x" << rh << " at " << x << "," << y << " in " << w << "x" << h
                        << ", colour 0x" << std::hex << color;
      }
    }
  }
}

// Rows of spans, both paths, against the spans filled one pixel at a time: spans of
// every width (none, one pixel, part blocks, rows long enough for the string copy),
// rows starting anywhere in a block, pitches that move each row's place in its block,
// and paints other than replace among them.
TEST_P(FastPaths, SpanRowsMatchThePixelReference) {
  const int bpp = GetParam();
  const uint32_t mask = bpp == 1 ? 0xFF : 0x7FFF;
  std::mt19937 rng(77 + bpp);
  const int w = 2600, h = 7;
  for (const auto path : {bevel::kit::FillPath::best, bevel::kit::FillPath::portable}) {
    for (int iter = 0; iter < 300; ++iter) {
      const int pitch = iter % 3 == 0 ? w * bpp : w * bpp + 1 + static_cast<int>(rng() % 70);
      std::vector<uint8_t> a(static_cast<size_t>(pitch) * h), b;
      for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i * 37 + iter);  // what the spans cover
      b = a;
      GrFrame fa{a.data(), w, h, pitch, bpp}, fb{b.data(), w, h, pitch, bpp};
      std::vector<bevel::kit::Span> spans;
      const int x = static_cast<int>(rng() % 80);
      int room = w - x;
      const int count = 1 + static_cast<int>(rng() % 8);
      for (int i = 0; i < count && room > 0; ++i) {
        const int widths[] = {0, 1, 3, 31, 64, 150, 700, 2300};
        const int width = std::min(room, widths[rng() % 8] + static_cast<int>(rng() % 5));
        int color = static_cast<int>(rng() & mask);
        if (iter % 7 == 0 && i == 1) color |= static_cast<int>(rng() & GrCMODEMASK);  // a combining paint
        spans.push_back({width, bevel::kit::paint_of(color, mask)});
        room -= width;
      }
      const int y = static_cast<int>(rng() % h), rows = 1 + static_cast<int>(rng() % (h - y));
      bevel::kit::fill_span_rows(fa, x, y, rows, spans.data(), static_cast<int>(spans.size()), path);
      int at = x;
      for (const auto& span : spans) {
        bevel::kit::fill_rect_by_pixel(fb, at, y, span.width, rows, span.paint);
        at += span.width;
      }
      ASSERT_EQ(a, b) << (path == bevel::kit::FillPath::best ? "best" : "portable") << " path, iteration " << iter
                      << ": " << spans.size() << " spans, " << at - x << " pixels from " << x << "," << y << ", "
                      << rows << " rows, pitch " << pitch;
    }
  }
}

// Rows of spans where the rows start on a 64-byte boundary or a few bytes past one
// and end on one or a few bytes short of or past one, in a frame on a boundary with a
// pitch of whole blocks (the screen's frames): every byte of each row is written, and
// none beyond it.
TEST_P(FastPaths, SpanRowsOnAndOffBlockBoundaries) {
  const int bpp = GetParam();
  const uint32_t mask = bpp == 1 ? 0xFF : 0x7FFF;
  const int w = 512 / bpp, h = 4, pitch = 512;
  std::vector<uint8_t> store(static_cast<size_t>(pitch) * h + 64);
  const size_t shift = (64 - reinterpret_cast<uintptr_t>(store.data()) % 64) % 64;
  struct Case {
    int x, width;  // pixels
  };
  const int blocks = 64 / bpp;
  const Case cases[] = {{0, blocks},         {0, 3 * blocks},     {0, 3 * blocks - 1}, {0, 3 * blocks + 1},
                        {0, w},              {1, 3 * blocks - 1}, {1, 3 * blocks},     {5, 2 * blocks - 5},
                        {blocks, 2 * blocks}, {blocks - 1, blocks + 1}, {3, w - 3}};
  for (const auto path : {bevel::kit::FillPath::best, bevel::kit::FillPath::portable}) {
    for (const Case& c : cases) {
      std::vector<uint8_t> b(static_cast<size_t>(pitch) * h);
      for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 13 + 5);
      uint8_t* data = store.data() + shift;
      std::copy(b.begin(), b.end(), data);
      GrFrame fa{data, w, h, pitch, bpp}, fb{b.data(), w, h, pitch, bpp};
      const int first = c.width / 3;
      const bevel::kit::Span spans[] = {{first, bevel::kit::paint_of(0x1234 & static_cast<int>(mask), mask)},
                                        {c.width - first - 1, bevel::kit::paint_of(0x0F0F & static_cast<int>(mask), mask)},
                                        {1, bevel::kit::paint_of(0x2A & static_cast<int>(mask), mask)}};
      bevel::kit::fill_span_rows(fa, c.x, 1, 3, spans, 3, path);
      int at = c.x;
      for (const auto& span : spans) {
        bevel::kit::fill_rect_by_pixel(fb, at, 1, span.width, 3, span.paint);
        at += span.width;
      }
      EXPECT_TRUE(std::equal(b.begin(), b.end(), data))
          << (path == bevel::kit::FillPath::best ? "best" : "portable") << " path, " << c.width << " pixels from "
          << c.x;
    }
  }
}

TEST_P(FastPaths, GlyphMatchesThePixelReference) {
  const int bpp = GetParam();
  GrSetMode(bpp == 1 ? 6 : 9);  // the painter takes the pixel mask from the mode
  const uint32_t mask = bpp == 1 ? 0xFF : 0x7FFF;
  std::mt19937 rng(99 + bpp);
  const int w = 40, h = 16, pitch = w * bpp + 3;
  for (int iter = 0; iter < 1200; ++iter) {
    std::vector<uint8_t> a(static_cast<size_t>(pitch) * h), b;
    for (auto& v : a) v = static_cast<uint8_t>(rng());
    b = a;
    GrFrame fa{a.data(), w, h, pitch, bpp}, fb{b.data(), w, h, pitch, bpp};
    // Every third glyph is the text layer's usual 8-pixel cell, which has paths of its own.
    int gw = iter % 3 == 0 ? 8 : 1 + static_cast<int>(rng() % 24), gh = 1 + static_cast<int>(rng() % 14);
    int x = static_cast<int>(rng() % (w - gw + 1)), y = static_cast<int>(rng() % (h - gh + 1));
    std::vector<uint8_t> bits(static_cast<size_t>((gw + 7) / 8) * gh);
    for (auto& v : bits) v = static_cast<uint8_t>(rng());
    auto pick = [&] {
      switch (rng() % 4) {
        case 0: return ColorNone;
        case 1: return static_cast<int>(rng() & mask);  // replace: the opaque fast path
        default: return static_cast<int>((rng() & GrCMODEMASK) | (rng() & mask));
      }
    };
    int fg = pick(), bg = pick();
    bevel::kit::draw_glyph(fa, x, y, gw, gh, bits.data(), fg, bg, mask);
    bevel::kit::draw_glyph_by_pixel(fb, x, y, gw, gh, bits.data(), fg, bg, mask);
    ASSERT_EQ(a, b) << "iteration " << iter << ": " << gw << "x" << gh << " fg 0x" << std::hex << fg << " bg 0x" << bg;
  }
}

INSTANTIATE_TEST_SUITE_P(BytesPerPixel, FastPaths, ::testing::Values(1, 2));

// A whole frame far larger than a row is one long run (string stores on x86): every
// pixel must still hold the colour, the first and the last included.
TEST(LargeFrames, AReplaceOfTheWholeFrameReachesEveryPixel) {
  GrSetMode(9, 2048, 2050);  // 8 MiB and a bit, in 16-bit pixels
  for (int color : {0x2B5A, 0x0001, 0x7C00}) {
    GrClearScreen(0x1234);
    GrFilledBox(0, 0, GrMaxX(), GrMaxY(), color);
    const GrFrame& f = *GrScreenContext()->frame;
    size_t wrong = 0;
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) wrong += bevel::kit::read_pixel(f, x, y) != static_cast<uint32_t>(color);
    EXPECT_EQ(wrong, 0u) << "colour 0x" << std::hex << color;
  }
}

}  // namespace
