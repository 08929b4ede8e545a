// The console driver's picture without a device: the frame through the palette into
// an XRGB8888 buffer, scaled and centred, and the pointer laid on top, each against
// a pixel-by-pixel reference.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/drivers/console/console_picture.h"

namespace {

using namespace bevel::kit;

constexpr uint32_t kUntouched = 0xDEADBEEF;

// A screen-sized buffer with a pitch wider than its rows, as scan-out buffers have.
struct Buffer {
  int width, height, pitch;
  std::vector<uint8_t> bytes;
  Buffer(int w, int h) : width(w), height(h), pitch(w * 4 + 24), bytes(size_t(pitch) * h) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) put(x, y, kUntouched);
    }
  }
  Target target() { return Target{bytes.data(), pitch, width, height}; }
  // XRGB8888 is a little-endian format: blue in the first byte, the unused byte last,
  // whatever the machine's byte order.
  uint8_t* pixel(int x, int y) { return bytes.data() + size_t(y) * pitch + size_t(x) * 4; }
  uint32_t at(int x, int y) { return le32(pixel(x, y)); }
  void put(int x, int y, uint32_t v) {
    for (int i = 0; i < 4; ++i) pixel(x, y)[i] = uint8_t(v >> (8 * i));
  }
  static uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
};

// A frame of w x h pixels of `bpp` bytes, filled with a pattern that differs in every
// pixel, its rows padded like the kit's.
struct Frame {
  std::vector<uint8_t> bytes;
  GrFrame frame;
  Frame(int w, int h, int bpp) {
    frame.width = w, frame.height = h, frame.bytes_per_pixel = bpp, frame.pitch = w * bpp + 8;
    bytes.resize(size_t(frame.pitch) * h);
    frame.data = bytes.data();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) set(x, y, uint32_t(x * 7 + y * 31 + x * y));
    }
  }
  void set(int x, int y, uint32_t v) {
    uint8_t* p = frame.data + size_t(y) * frame.pitch + size_t(x) * frame.bytes_per_pixel;
    if (frame.bytes_per_pixel == 1) {
      *p = uint8_t(v);
    } else {
      *reinterpret_cast<uint16_t*>(p) = uint16_t(v & 0x7FFF);
    }
  }
  uint32_t get(int x, int y) const {
    const uint8_t* p = frame.data + size_t(y) * frame.pitch + size_t(x) * frame.bytes_per_pixel;
    return frame.bytes_per_pixel == 1 ? *p : *reinterpret_cast<const uint16_t*>(p);
  }
};

std::vector<uint32_t> test_table(int size) {
  std::vector<uint32_t> t(size);
  for (int i = 0; i < size; ++i) t[i] = uint32_t(i) * 0x010307u + 0x102030u;
  return t;
}

// What the screen pixel (sx, sy) must show after the borders were cleared and the
// rows [first, first + count) converted.
uint32_t reference(const Frame& f, const Placement& p, const std::vector<uint32_t>& table, int sx, int sy,
                   int first, int count) {
  const int fx = sx - p.x < 0 ? -1 : (sx - p.x) / p.scale;
  const int fy = sy - p.y < 0 ? -1 : (sy - p.y) / p.scale;
  if (fx < 0 || fy < 0 || fx >= f.frame.width || fy >= f.frame.height) return 0;
  if (fy < first || fy >= first + count) return kUntouched;
  return table[f.get(fx, fy)];
}

TEST(ConsolePicture, PlacementScalesByTheLargestWholeFactorAndCentres) {
  struct Row {
    int fw, fh, sw, sh;
    Placement want;
  };
  const Row rows[] = {
      {640, 480, 1920, 1080, {2, 320, 60, 640, 480, 1920, 1080}},
      {640, 480, 1024, 768, {1, 192, 144, 640, 480, 1024, 768}},
      {640, 480, 640, 480, {1, 0, 0, 640, 480, 640, 480}},
      {320, 200, 1280, 800, {4, 0, 0, 320, 200, 1280, 800}},
      {800, 600, 640, 480, {1, -80, -60, 800, 600, 640, 480}},  // larger: centred, edges cut
  };
  for (const Row& r : rows) {
    const Placement p = place_frame(r.fw, r.fh, r.sw, r.sh);
    EXPECT_EQ(p.scale, r.want.scale) << r.fw << "x" << r.fh << " on " << r.sw << "x" << r.sh;
    EXPECT_EQ(p.x, r.want.x) << r.fw << "x" << r.fh << " on " << r.sw << "x" << r.sh;
    EXPECT_EQ(p.y, r.want.y) << r.fw << "x" << r.fh << " on " << r.sw << "x" << r.sh;
  }
}

TEST(ConsolePicture, ConversionMatchesTheReferenceScaledCentredAndCut) {
  struct Row {
    int fw, fh, bpp, sw, sh;
  };
  const Row rows[] = {
      {7, 5, 1, 23, 17},    // scale 3, an odd border on every side
      {7, 5, 2, 23, 17},    // RGB555 pixels through the 32768-entry table
      {16, 9, 1, 16, 9},    // the frame is the screen
      {20, 12, 1, 15, 10},  // larger than the screen: centred, its edges cut off
      {5, 4, 1, 50, 9},     // wide screen: scale 2, broad side borders
  };
  for (const Row& r : rows) {
    Frame f(r.fw, r.fh, r.bpp);
    const std::vector<uint32_t> table = test_table(r.bpp == 1 ? 256 : 32768);
    const Placement p = place_frame(r.fw, r.fh, r.sw, r.sh);
    Buffer b(r.sw, r.sh);
    clear_borders(b.target(), p);
    convert_rows(b.target(), f.frame, p, PixelTable{table.data(), r.bpp}, 0, r.fh);
    for (int y = 0; y < r.sh; ++y) {
      for (int x = 0; x < r.sw; ++x) {
        ASSERT_EQ(b.at(x, y), reference(f, p, table, x, y, 0, r.fh))
            << r.fw << "x" << r.fh << "x" << r.bpp << " on " << r.sw << "x" << r.sh << " at " << x << "," << y;
      }
    }
  }
}

TEST(ConsolePicture, ABandOfRowsTouchesOnlyItsScreenRows) {
  Frame f(9, 8, 1);
  const std::vector<uint32_t> table = test_table(256);
  const Placement p = place_frame(9, 8, 30, 25);  // scale 3 at (1, 0)
  Buffer b(30, 25);
  clear_borders(b.target(), p);
  convert_rows(b.target(), f.frame, p, PixelTable{table.data(), 1}, 3, 2);
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 30; ++x) ASSERT_EQ(b.at(x, y), reference(f, p, table, x, y, 3, 2)) << x << "," << y;
  }
  // A band past the frame's bottom is cut to it.
  convert_rows(b.target(), f.frame, p, PixelTable{table.data(), 1}, 6, 10);
  EXPECT_EQ(b.at(1, 6 * 3), table[f.get(0, 6)]);
  EXPECT_EQ(b.at(1, 24), 0u);
  // The bytes themselves: blue, green, red, then the unused (here: the table's top) byte.
  const uint32_t v = table[f.get(0, 6)];
  const uint8_t* bytes = b.pixel(1, 6 * 3);
  EXPECT_EQ((std::vector<int>{bytes[0], bytes[1], bytes[2], bytes[3]}),
            (std::vector<int>{int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24)}));
}

// An arrow of a made-up shape: every row has fill, outline and transparent pixels.
PointerShape test_shape() {
  PointerShape s{};
  for (int y = 0; y < PointerShape::height; ++y) {
    s.fill[y] = uint16_t((0x0F0u >> (y % 4)) & 0xFFF);
    s.outline[y] = uint16_t(~s.fill[y] & (0x801u | (1u << (y % 12))));
  }
  return s;
}

uint32_t arrow_pixel(const PointerShape& s, int col, int row, uint32_t fill, uint32_t outline, uint32_t under) {
  const uint16_t bit = uint16_t(1u << (PointerShape::width - 1 - col));
  return s.fill[row] & bit ? fill : s.outline[row] & bit ? outline : under;
}

TEST(ConsolePicture, PointerIsLaidOverTheFrameScaledAndCutAtItsEdges) {
  const PointerShape shape = test_shape();
  const uint32_t fill = 0xFFFFFF, outline = 0x000001;
  struct Row {
    int px, py;
  };
  // Inside, across the right and bottom edges, and at the top-left corner.
  const Row rows[] = {{3, 2}, {14, 10}, {0, 0}, {19, 0}};
  for (const Row& r : rows) {
    Frame f(20, 14, 1);
    const std::vector<uint32_t> table = test_table(256);
    const Placement p = place_frame(20, 14, 45, 31);  // scale 2 at (2, 1)
    Buffer b(45, 31);
    clear_borders(b.target(), p);
    convert_rows(b.target(), f.frame, p, PixelTable{table.data(), 1}, 0, 14);
    composite_pointer(b.target(), p, shape, r.px, r.py, fill, outline);
    for (int y = 0; y < 31; ++y) {
      for (int x = 0; x < 45; ++x) {
        uint32_t want = reference(f, p, table, x, y, 0, 14);
        const int fx = x - p.x < 0 ? -1 : (x - p.x) / p.scale, fy = y - p.y < 0 ? -1 : (y - p.y) / p.scale;
        const int col = fx - r.px, row = fy - r.py;
        const bool on_frame = fx >= 0 && fy >= 0 && fx < 20 && fy < 14;
        if (on_frame && col >= 0 && row >= 0 && col < PointerShape::width && row < PointerShape::height) {
          want = arrow_pixel(shape, col, row, fill, outline, want);
        }
        ASSERT_EQ(b.at(x, y), want) << "pointer at " << r.px << "," << r.py << ", screen " << x << "," << y;
      }
    }
  }
}

TEST(ConsolePicture, PointerRowsAreCutToTheFrame) {
  const Placement p = place_frame(20, 14, 20, 14);
  int first = 0, count = 0;
  pointer_rows(p, 3, &first, &count);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(count, 11);
  pointer_rows(p, 13, &first, &count);
  EXPECT_EQ(first, 13);
  EXPECT_EQ(count, 1);
}

TEST(ConsolePicture, CursorImageIsTheScaledArrowOnTransparency) {
  const PointerShape shape = test_shape();
  std::vector<uint32_t> image(64 * 64, 0x12345678);
  ASSERT_TRUE(cursor_image(image.data(), 64, shape, 3, 0xFFFFFF, 0x000001));
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      uint32_t want = 0;
      if (x < 36 && y < 48) want = arrow_pixel(shape, x / 3, y / 3, 0xFFFFFFFF, 0xFF000001, 0);
      ASSERT_EQ(Buffer::le32(reinterpret_cast<const uint8_t*>(&image[size_t(y) * 64 + x])), want) << x << "," << y;
    }
  }
  // Scaled by 5 the 16-row arrow needs 80 rows: no cursor plane can show it.
  EXPECT_FALSE(cursor_image(image.data(), 64, shape, 5, 0xFFFFFF, 0));
}

// libinput scales an absolute axis as (value - min) * size / (max - min + 1).
double libinput_scaled(int value, int min, int max, int size) {
  return double(value - min) * size / double(max - min + 1);
}

TEST(ConsolePicture, AbsoluteAxesReachEveryFramePixelAndStopAtItsEdges) {
  const Placement p = place_frame(640, 480, 1920, 1080);  // scale 2 at (320, 60)
  struct Row {
    double sx, sy;
    int fx, fy;
  };
  const Row rows[] = {
      {320, 60, 0, 0},           // the frame's first screen pixel
      {321.9, 61.9, 0, 0},       // still inside the first frame pixel
      {322, 62, 1, 1},           // the next one
      {1599.99, 1019.99, 639, 479},  // the last screen pixel of the frame
      {0, 0, 0, 0},              // the black around: the nearest edge
      {1919.99, 1079.99, 639, 479},
      {960, 540, 320, 240},      // the centre
      {-5, 2000, 0, 479},        // out of range altogether
  };
  for (const Row& r : rows) {
    int fx = -1, fy = -1;
    absolute_to_frame(p, r.sx, r.sy, &fx, &fy);
    EXPECT_EQ(fx, r.fx) << r.sx << "," << r.sy;
    EXPECT_EQ(fy, r.fy) << r.sx << "," << r.sy;
  }
  // A tablet of 0..32767 a side across the whole screen: its ends are the frame's.
  int fx = -1, fy = -1;
  absolute_to_frame(p, libinput_scaled(32767, 0, 32767, 1920), libinput_scaled(32767, 0, 32767, 1080), &fx, &fy);
  EXPECT_EQ(fx, 639);
  EXPECT_EQ(fy, 479);
  // The tablet value that lands on frame pixel (100, 50) maps back to it.
  const int vx = (320 + 100 * 2) * 32768 / 1920 + 1, vy = (60 + 50 * 2) * 32768 / 1080 + 1;
  absolute_to_frame(p, libinput_scaled(vx, 0, 32767, 1920), libinput_scaled(vy, 0, 32767, 1080), &fx, &fy);
  EXPECT_EQ(fx, 100);
  EXPECT_EQ(fy, 50);
}

}  // namespace
