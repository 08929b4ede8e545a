// The palette: shared cells, nearest colour and exhaustion in the 16-colour mode,
// private cells, and a cell change that shows on pixels already drawn (in the PNG).
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bevel/kit.h"

namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

Rgb query(int color) {
  // The components start outside 0 to 255, so one that the query leaves unwritten can't match an
  // expected colour. The check is non-fatal and the caller still gets a value to compare.
  Rgb c{-1, -1, -1};
  EXPECT_TRUE(GrQueryColor(color, &c.r, &c.g, &c.b)) << "colour " << color;
  return c;
}

// Reads an indexed PNG: its palette and its pixel indices.
struct Indexed {
  std::vector<Rgb> palette;
  std::vector<uint8_t> pixels;
  int width = 0, height = 0;
};

// Reads in libpng's two steps: the header first, then the pixels in the format chosen in between.
// The palette is appended to, so pass a fresh Indexed. On false, the output may be partly filled.
bool read_indexed_png(const std::string& path, Indexed* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Must be set before the buffers are sized: both size macros work from image.format. It asks for
  // one index byte a pixel and three bytes a palette entry.
  image.format = PNG_FORMAT_RGB_COLORMAP;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->pixels.resize(PNG_IMAGE_SIZE(image));
  std::vector<uint8_t> map(PNG_IMAGE_COLORMAP_SIZE(image));
  // A row stride of 0 means rows without padding, so pixel (x, y) is at y * width + x.
  if (!png_image_finish_read(&image, nullptr, out->pixels.data(), 0, map.data())) return false;
  for (size_t i = 0; i + 2 < map.size(); i += 3) out->palette.push_back({map[i], map[i + 1], map[i + 2]});
  return true;
}

std::string temp_file(const char* name) {
  std::filesystem::create_directories(BEVEL_TEST_TMP);
  return std::string(BEVEL_TEST_TMP) + "/" + name;
}

TEST(Palette, SixteenColoursShareFillAndThenGiveTheNearest) {
  GrSetMode(5);
  EXPECT_EQ(GrNumColors(), 16);
  EXPECT_EQ(query(GrBlack()), (Rgb{0, 0, 0}));
  EXPECT_EQ(query(GrWhite()), (Rgb{255, 255, 255}));
  EXPECT_EQ(GrAllocColor(255, 255, 255), GrWhite());  // equal requests share
  EXPECT_EQ(GrAllocColor(-20, 0, 300), GrAllocColor(0, 0, 255)) << "components are clamped";

  // Three cells are taken here, so the loop adds 13 reds, from 16 up to 208, and no component
  // reaches the clamp at 255.
  std::set<int> cells{GrBlack(), GrWhite(), GrAllocColor(0, 0, 255)};
  for (int i = 1; cells.size() < 16; ++i) {
    int c = GrAllocColor(i * 16, 0, 0);
    ASSERT_EQ(cells.count(c), 0u) << "request " << i << " reused a cell while cells were free";
    cells.insert(c);
    EXPECT_EQ(query(c), (Rgb{i * 16, 0, 0}));
  }
  // Full: the nearest colour in use, and no private cell.
  EXPECT_EQ(query(GrAllocColor(20, 1, 2)), (Rgb{16, 0, 0}));
  // White is off by only 5, 5 and 15, far closer than the reds, blue or black.
  EXPECT_EQ(query(GrAllocColor(250, 250, 240)), (Rgb{255, 255, 255}));
  EXPECT_EQ(GrAllocCell(), ColorNone);

  // A released cell is free again.
  int red = GrAllocColor(16 * 5, 0, 0);
  GrFreeColor(red);  // the extra hold
  GrFreeColor(red);  // the first one
  // The palette was full, so the cell just released is the only one this new colour can get.
  int green = GrAllocColor(0, 200, 0);
  EXPECT_EQ(green, red);
  EXPECT_EQ(query(green), (Rgb{0, 200, 0}));
}

// A full palette answers a request half-way between two cells with the lower cell.
TEST(Palette, NearestColourTiesGoToTheLowerCell) {
  GrSetMode(5);
  const int blue = GrAllocColor(0, 0, 255);
  std::vector<int> reds;  // reds[i] shows (16 * (i + 1), 0, 0)
  // With black, white and blue, these 13 reds fill all 16 cells.
  for (int i = 1; i <= 13; ++i) reds.push_back(GrAllocColor(i * 16, 0, 0));
  ASSERT_EQ(GrAllocCell(), ColorNone) << "the palette is full";
  // The tie cases below name the lower cell by colour, which holds only if the cells are numbered
  // in this order.
  ASSERT_LT(GrBlack(), reds[0]);
  ASSERT_LT(reds[0], reds[1]);
  // The first two requests are exact ties: 8 is 8 away from both 0 and 16, and 24 is 8 away from
  // both 16 and 32. The blue pair sits either side of the middle: 128 is 127 from blue and 128
  // from black, 127 the reverse.
  const struct {
    const char* what;
    Rgb request;
    int expected;
  } cases[] = {
      {"black or the first red", {8, 0, 0}, GrBlack()},
      {"two reds", {24, 0, 0}, reds[0]},
      {"nearer blue than black", {0, 0, 128}, blue},
      {"nearer black than blue", {0, 0, 127}, GrBlack()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GrAllocColor(c.request.r, c.request.g, c.request.b), c.expected);
  }
}

TEST(Palette, PrivateCellsRecolourPixelsAlreadyDrawn) {
  GrSetMode(6);
  int a = GrAllocCell(), b = GrAllocCell();
  ASSERT_NE(a, ColorNone);
  ASSERT_NE(b, ColorNone);
  EXPECT_NE(a, b);
  GrSetColor(a, 10, 20, 30);
  EXPECT_NE(GrAllocColor(10, 20, 30), a) << "a private cell is never shared";
  GrSetColor(GrWhite(), 1, 2, 3);  // not a cell it gave out: no change
  EXPECT_EQ(query(GrWhite()), (Rgb{255, 255, 255}));
  GrSetColor(ColorNone, 1, 2, 3);

  GrClearScreen(GrBlack());
  GrFilledBox(0, 0, 9, 9, a);
  // Nothing is drawn after this, so the saved box has the new colour only if its pixels hold the
  // cell and not the colour.
  GrSetColor(a, 200, 100, 50);
  std::string path = temp_file("recolour.png");
  ASSERT_TRUE(GrSaveScreenPNG(path.c_str()));
  Indexed png;
  ASSERT_TRUE(read_indexed_png(path, &png));
  ASSERT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 480);
  // The box includes its corner at 9, so pixel 0 is inside it and pixel 10 is the first one to its
  // right.
  EXPECT_EQ(png.palette.at(png.pixels[0]), (Rgb{200, 100, 50}));
  EXPECT_EQ(png.palette.at(png.pixels[10]), (Rgb{0, 0, 0}));
}

TEST(Palette, ModesWithoutAChangeablePalette) {
  GrSetMode(4);
  EXPECT_EQ(GrAllocCell(), ColorNone);
  EXPECT_EQ(GrAllocColor(200, 200, 200), 1);
  EXPECT_EQ(GrAllocColor(20, 20, 60), 0);
  GrSetMode(9);
  EXPECT_EQ(GrAllocCell(), ColorNone);
  // Five bits a component: red 31 << 10 is 0x7C00 and blue 31 is 0x001F, together 0x7C1F.
  EXPECT_EQ(GrAllocColor(255, 0, 255), 0x7C1F);
  EXPECT_EQ(GrWhite(), 0x7FFF);
  EXPECT_EQ(query(0x03E0), (Rgb{0, 255, 0}));
  // 0x8000 is one past the highest 15-bit colour, 0x7FFF.
  EXPECT_FALSE(GrQueryColor(0x8000, nullptr, nullptr, nullptr));
  GrSetMode(1);
  EXPECT_EQ(GrAllocColor(1, 2, 3), ColorNone);
  EXPECT_EQ(GrAllocCell(), ColorNone);
  EXPECT_FALSE(GrQueryColor(0, nullptr, nullptr, nullptr));
}

TEST(Palette, RgbScreenSavesAsRgb) {
  GrSetMode(9, 4, 2);
  GrClearScreen(0x7C00);
  GrPlot(3, 1, 0x001F);
  std::string path = temp_file("rgb.png");
  ASSERT_TRUE(GrSaveScreenPNG(path.c_str()));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  // Checked before the next line overwrites the format that libpng found in the file.
  EXPECT_EQ(image.format & PNG_FORMAT_FLAG_COLORMAP, 0u);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> px(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, px.data(), 0, nullptr));
  EXPECT_EQ((std::vector<int>{px[0], px[1], px[2]}), (std::vector<int>{255, 0, 0}));
  // Pixel (3, 1) of the 4-wide picture starts at byte (1 * 4 + 3) * 3 = 21.
  EXPECT_EQ((std::vector<int>{px[21], px[22], px[23]}), (std::vector<int>{0, 0, 255}));
}

TEST(Palette, SavingToAnUnwritablePlaceSaysWhere) {
  GrSetMode(6);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(GrSaveScreenPNG("/nonexistent-dir/x.png"));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("/nonexistent-dir/x.png"), std::string::npos) << err;
  // One newline in all: the failure is reported in a single line.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
