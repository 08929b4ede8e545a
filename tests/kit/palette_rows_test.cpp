// The drivers' row conversions of the 2- and 16-colour modes, several pixels a look-up,
// against a look-up a pixel in the palette table: every pixel value, rows of every
// length from odd starts, the plain and the streamed loop, and the console's
// conversion of whole frames either way.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "kit/drivers/common/palette_rows.h"
#include "kit/drivers/console/console_picture.h"

namespace {

using namespace bevel::kit;

TEST(SmallPaletteRows, PaintWhatALookUpAPixelPaints) {
  std::mt19937 rng(2716);
  uint32_t table[256];
  for (auto& v : table) v = static_cast<uint32_t>(rng());
  for (const int colors : {2, 16}) {
    auto small = std::make_unique<SmallPalette>();
    make_small_palette(small.get(), table, colors);
    std::vector<uint8_t> in(300);
    // The frame holds values below the colour count; bits above it are not the pixel's.
    for (auto& v : in) v = static_cast<uint8_t>(rng() % colors | (rng() % 4 == 0 ? 0xE0 : 0));
    for (int start = 0; start < 4; ++start) {     // input rows from any byte
      for (int at = 0; at < 4; ++at) {            // output rows off a 16-byte boundary
        for (int n : {0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 255}) {
          std::vector<uint32_t> plain(272, 0), streamed(272, 0);
          convert_small_row(plain.data() + at, in.data() + start, n, *small);
          convert_small_row_streamed(streamed.data() + at, in.data() + start, n, *small);
          finish_streamed_rows();
          for (int x = 0; x < n; ++x) {
            const uint32_t want = table[in[start + x] & (colors - 1)];
            ASSERT_EQ(plain[at + x], want) << colors << " colours, " << n << " pixels from " << start << ": " << x;
            ASSERT_EQ(streamed[at + x], want) << colors << " colours, streamed, " << n << " pixels: " << x;
          }
          EXPECT_EQ(plain[at + n], 0u) << "written past the row";
          EXPECT_EQ(streamed[at + n], 0u) << "streamed past the row";
        }
      }
    }
  }
}

// The console paints the same picture either way, a frame wider than the screen (cut
// at both sides) included.
TEST(SmallPaletteRows, TheConsolePaintsTheSamePixelsEitherWay) {
  std::mt19937 rng(1627);
  uint32_t table[256];
  for (auto& v : table) v = static_cast<uint32_t>(rng());
  for (const int colors : {2, 16}) {
    for (const auto [fw, fh, sw, sh] : {std::array{37, 9, 37, 9}, std::array{41, 7, 30, 5}}) {
      std::vector<uint8_t> pixels(size_t(fw) * fh);
      for (auto& v : pixels) v = static_cast<uint8_t>(rng() % colors);
      const GrFrame frame{pixels.data(), fw, fh, fw, 1};
      const Placement place = place_frame(fw, fh, sw, sh);
      std::vector<uint32_t> by_pixel(size_t(sw) * sh, 7), by_group(size_t(sw) * sh, 7);
      convert_rows({reinterpret_cast<uint8_t*>(by_pixel.data()), sw * 4, sw, sh}, frame, place, {table, 1, nullptr, 256}, 0, fh);
      convert_rows({reinterpret_cast<uint8_t*>(by_group.data()), sw * 4, sw, sh}, frame, place, {table, 1, nullptr, colors}, 0,
                   fh);
      EXPECT_EQ(by_pixel, by_group) << colors << " colours, " << fw << "x" << fh << " on " << sw << "x" << sh;
    }
  }
}

}  // namespace
