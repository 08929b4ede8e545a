// The drivers' row conversions against a look-up a pixel in the palette table: the 2-
// and 16-colour modes several pixels a look-up, the 256-colour rows (eight pixels a
// word, or by byte planes), the 32768-colour mode by arithmetic; every pixel value, rows
// of every length from odd starts, the plain and the streamed loop, this machine's
// fastest path and the portable one (16 and 256 colours); and the console's conversion
// of whole frames either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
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
          for (const RowPath path : {RowPath::best, RowPath::portable}) {
            const char* way = path == RowPath::best ? "fastest path" : "portable";
            std::vector<uint32_t> plain(272, 0), streamed(272, 0);
            convert_small_row(plain.data() + at, in.data() + start, n, *small, path);
            convert_small_row_streamed(streamed.data() + at, in.data() + start, n, *small, path);
            finish_streamed_rows();
            for (int x = 0; x < n; ++x) {
              const uint32_t want = table[in[start + x] & (colors - 1)];
              ASSERT_EQ(plain[at + x], want) << colors << " colours, " << way << ", " << n << " pixels from " << start
                                             << ": " << x;
              ASSERT_EQ(streamed[at + x], want) << colors << " colours, streamed, " << way << ", " << n
                                                << " pixels: " << x;
            }
            EXPECT_EQ(plain[at + n], 0u) << "written past the row";
            EXPECT_EQ(streamed[at + n], 0u) << "streamed past the row";
          }
        }
      }
    }
  }
}

TEST(IndexedRows, PaintWhatALookUpAPixelPaints) {
  std::mt19937 rng(2563);
  uint32_t table[256];
  for (auto& v : table) v = static_cast<uint32_t>(rng());
  auto planes = std::make_unique<IndexedPalette>();
  make_indexed_palette(planes.get(), table);
  std::vector<uint8_t> in(300);
  // Every value, in an order that puts each in every position of a 64-pixel block.
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i < 256 ? i * 67 : rng());
  for (int start = 0; start < 8; ++start) {
    for (int n : {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 127, 128, 129, 255, 292}) {
      std::vector<uint32_t> plain(300, 0), streamed(301, 0), best(301, 0), portable(301, 0);
      alignas(64) uint32_t planes_streamed[2][320] = {};  // from every place in a 64-byte line
      const int off = start * 3 % 16;
      convert_indexed_row(plain.data(), in.data() + start, n, table);
      convert_indexed_row_streamed(streamed.data() + 1, in.data() + start, n, table);  // off 16 bytes
      finish_streamed_rows();
      convert_indexed_row(best.data() + 1, in.data() + start, n, *planes, RowPath::best);
      convert_indexed_row(portable.data() + 1, in.data() + start, n, *planes, RowPath::portable);
      convert_indexed_row_streamed(planes_streamed[0] + off, in.data() + start, n, *planes, RowPath::best);
      convert_indexed_row_streamed(planes_streamed[1] + off, in.data() + start, n, *planes, RowPath::portable);
      finish_streamed_rows();
      for (int x = 0; x < n; ++x) {
        const uint32_t want = table[in[start + x]];
        ASSERT_EQ(plain[x], want) << n << " pixels from " << start << ": " << x;
        ASSERT_EQ(streamed[1 + x], want) << "streamed, " << n << " pixels from " << start << ": " << x;
        ASSERT_EQ(best[1 + x], want) << "fastest path, " << n << " pixels from " << start << ": " << x;
        ASSERT_EQ(portable[1 + x], want) << "portable, " << n << " pixels from " << start << ": " << x;
        ASSERT_EQ(planes_streamed[0][off + x], want) << "streamed, fastest path, " << n << " pixels: " << x;
        ASSERT_EQ(planes_streamed[1][off + x], want) << "streamed, portable, " << n << " pixels: " << x;
      }
      if (n < 300) {
        EXPECT_EQ(plain[n], 0u) << "written past the row";
      }
      EXPECT_EQ(streamed[1 + n], 0u) << "streamed past the row";
      EXPECT_EQ(best[0] | best[1 + n], 0u) << "fastest path: written outside the row of " << n;
      EXPECT_EQ(portable[0] | portable[1 + n], 0u) << "portable: written outside the row of " << n;
      for (const auto* row : planes_streamed) {
        EXPECT_EQ((off > 0 ? row[off - 1] : 0) | row[off + n], 0u) << "streamed: written outside the row of " << n;
      }
    }
  }
}

// A display's table of the 32768-colour mode: each RGB555 value as the kit widens it,
// packed the display's way.
std::vector<uint32_t> rgb555_table(bool red_low, uint32_t top) {
  std::vector<uint32_t> t(32768);
  for (uint32_t v = 0; v < 32768; ++v) {
    const Rgb c = rgb_of_rgb555(v);
    t[v] = top | (red_low ? uint32_t{c.b} << 16 | c.r : uint32_t{c.r} << 16 | c.b) | uint32_t{c.g} << 8;
  }
  return t;
}

TEST(Rgb555Rows, TheLayoutIsFoundOnlyWhereArithmeticPaintsTheTable) {
  for (const bool red_low : {false, true}) {
    for (const uint32_t top : {0u, 0xFF000000u, 0x5A000000u}) {
      std::vector<uint32_t> table = rgb555_table(red_low, top);
      const auto layout = rgb555_layout(table.data());
      ASSERT_TRUE(layout.has_value()) << "red low " << red_low << ", top " << std::hex << top;
      EXPECT_EQ(layout->red_low, red_low);
      EXPECT_EQ(layout->top, top);
      table[0x4321] ^= 0x100;  // one colour packed otherwise: the table alone knows it
      EXPECT_FALSE(rgb555_layout(table.data()).has_value()) << "red low " << red_low;
    }
  }
  // Red in the top byte (RGBA8888), and the parts not widened (low bits zero).
  std::vector<uint32_t> rgba(32768), narrow(32768);
  for (uint32_t v = 0; v < 32768; ++v) {
    const Rgb c = rgb_of_rgb555(v);
    rgba[v] = uint32_t{c.r} << 24 | uint32_t{c.g} << 16 | uint32_t{c.b} << 8 | 0xFF;
    narrow[v] = (v >> 10 & 31) << 19 | (v >> 5 & 31) << 11 | (v & 31) << 3;
  }
  EXPECT_FALSE(rgb555_layout(rgba.data()).has_value());
  EXPECT_FALSE(rgb555_layout(narrow.data()).has_value());
}

TEST(Rgb555Rows, PaintWhatTheTablePaints) {
  // Every 16-bit value (the top bit is no part of the pixel), then rows of several
  // lengths from odd bytes.
  std::vector<uint8_t> in(2 * 65536 + 16);
  for (uint32_t v = 0; v < 65536; ++v) in[2 * v] = uint8_t(v), in[2 * v + 1] = uint8_t(v >> 8);
  if constexpr (std::endian::native == std::endian::big) {
    for (uint32_t v = 0; v < 65536; ++v) std::swap(in[2 * v], in[2 * v + 1]);
  }
  for (const bool red_low : {false, true}) {
    for (const uint32_t top : {0u, 0xFF000000u}) {
      const std::vector<uint32_t> table = rgb555_table(red_low, top);
      const Rgb555Layout layout = *rgb555_layout(table.data());
      // Plain, streamed, and keeping a copy of the row's bytes on the way.
      for (const char* way : {"plain", "streamed", "keeping"}) {
        const bool streamed = way[0] == 's', keeping = way[0] == 'k';
        std::vector<uint8_t> kept;
        const auto convert = [&](uint32_t* out, const uint8_t* from, int n) {
          kept.assign(2 * size_t(n) + 1, 0xEE);
          if (keeping) {
            convert_rgb555_row_keeping(out, kept.data(), from, n, layout);
          } else {
            streamed ? convert_rgb555_row_streamed(out, from, n, layout) : convert_rgb555_row(out, from, n, layout);
          }
          finish_streamed_rows();
          if (keeping) {
            ASSERT_EQ(std::memcmp(kept.data(), from, 2 * size_t(n)), 0) << "the copy kept of " << n << " pixels";
            ASSERT_EQ(kept[2 * size_t(n)], 0xEE) << "kept past the row of " << n;
          }
        };
        std::vector<uint32_t> out(65536 + 8, 0);
        convert(out.data(), in.data(), 65536);
        for (uint32_t v = 0; v < 65536; ++v) {
          ASSERT_EQ(out[v], table[v & 0x7FFF]) << way << ", red low " << red_low << ": " << std::hex << v;
        }
        for (int start = 1; start < 4; start += 2) {  // rows from an odd byte
          for (int at = 1; at < 4; ++at) {            // into rows off 16-byte lines
            for (int n : {0, 1, 7, 8, 9, 63, 64, 65, 200}) {
              std::vector<uint32_t> row(272, 0);
              convert(row.data() + at, in.data() + 2 * 0x7F00 + start, n);
              for (int x = 0; x < n; ++x) {
                uint16_t v;
                std::memcpy(&v, in.data() + 2 * 0x7F00 + start + 2 * x, 2);
                ASSERT_EQ(row[at + x], table[v & 0x7FFF]) << way << ", " << n << " pixels from byte " << start
                                                          << ": " << x;
              }
              EXPECT_EQ(row[at - 1], 0u) << way << ": written before the row";
              EXPECT_EQ(row[at + n], 0u) << way << ": written past the row";
            }
          }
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

// The console's 256-colour frames, several pixels a step, paint a look-up a pixel,
// in frames cut at both sides of the screen and in frames scaled up.
TEST(IndexedRows, TheConsolePaintsWhatALookUpAPixelPaints) {
  std::mt19937 rng(2564);
  uint32_t table[256];
  for (auto& v : table) v = static_cast<uint32_t>(rng());
  for (const auto [fw, fh, sw, sh] : {std::array{200, 3, 200, 3}, std::array{211, 4, 150, 4}, std::array{70, 2, 150, 5}}) {
    std::vector<uint8_t> pixels(size_t(fw) * fh);
    for (auto& v : pixels) v = static_cast<uint8_t>(rng());
    const GrFrame frame{pixels.data(), fw, fh, fw, 1};
    const Placement place = place_frame(fw, fh, sw, sh);
    std::vector<uint32_t> screen(size_t(sw) * sh, 7);
    convert_rows({reinterpret_cast<uint8_t*>(screen.data()), sw * 4, sw, sh}, frame, place, {table, 1, nullptr, 256}, 0,
                 fh);
    for (int y = 0; y < sh; ++y) {
      for (int x = 0; x < sw; ++x) {
        int fx = 0, fy = 0;
        screen_to_frame(place, x, y, &fx, &fy);
        const bool on = fx >= 0 && fx < fw && fy >= 0 && fy < fh;
        uint32_t want = on ? table[pixels[size_t(fy) * fw + fx]] : 7;
        if constexpr (std::endian::native == std::endian::big) want = on ? __builtin_bswap32(want) : want;
        ASSERT_EQ(screen[size_t(y) * sw + x], want) << fw << "x" << fh << " on " << sw << "x" << sh << " at " << x
                                                    << "," << y;
      }
    }
  }
}

// The console's 32768-colour frames by arithmetic paint what its table paints, a
// frame cut at both sides included.
TEST(Rgb555Rows, TheConsolePaintsTheSamePixelsEitherWay) {
  std::mt19937 rng(5551);
  const std::vector<uint32_t> table = rgb555_table(false, 0);
  const Rgb555Layout layout = *rgb555_layout(table.data());
  for (const auto [fw, fh, sw, sh] : {std::array{37, 9, 37, 9}, std::array{41, 7, 30, 5}}) {
    std::vector<uint16_t> pixels(size_t(fw) * fh);
    for (auto& v : pixels) v = static_cast<uint16_t>(rng());
    const GrFrame frame{reinterpret_cast<uint8_t*>(pixels.data()), fw, fh, fw * 2, 2};
    const Placement place = place_frame(fw, fh, sw, sh);
    std::vector<uint32_t> by_table(size_t(sw) * sh, 7), by_arithmetic(size_t(sw) * sh, 7);
    convert_rows({reinterpret_cast<uint8_t*>(by_table.data()), sw * 4, sw, sh}, frame, place,
                 {table.data(), 2, nullptr, 32768}, 0, fh);
    convert_rows({reinterpret_cast<uint8_t*>(by_arithmetic.data()), sw * 4, sw, sh}, frame, place,
                 {table.data(), 2, nullptr, 32768, &layout}, 0, fh);
    EXPECT_EQ(by_table, by_arithmetic) << fw << "x" << fh << " on " << sw << "x" << sh;
  }
}

}  // namespace
