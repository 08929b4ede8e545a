/*
 * Checks a colour mixer made of a swatch and a box with three numbers: its layout, the limits of 0
 * to 255, the keys that change each intensity and the palette cell that carries the mixed colour.
 * In modes with 16 or 256 colours the selector owns a cell whose colour can be queried; in other
 * modes the cell is ColorNone and those checks are left out. The adjust call reads keys until
 * Escape, so a test queues the whole sequence, Escape included, before calling it.
 */
#include <cstdio>
#include <string>

#include "tests/toolkit/widget_fixture.h"

namespace {

using widgettest::WidgetTest;

class ColorSelectorTest : public WidgetTest {};

bool has_private_cells() { return Graphic::MaxC == 16 || Graphic::MaxC == 256; }

void queue_keys(const std::string& keys) {
  // A failed ASSERT leaves only this helper, not the calling test. The cast keeps characters above
  // 127 from turning into negative key codes.
  for (char k : keys) ASSERT_TRUE(GrQueueKey(static_cast<unsigned char>(k)));
}

bool number_shows(int value, int x, int y, int fg, int bg) {
  char text[8];
  std::snprintf(text, sizeof text, "%d", value);
  const Font* font = _GrGetDefaultFont();
  // Digits stand side by side in cells of the default font: with a width of 8, the number 255 at x
  // 82 is checked at 82, 90 and 98.
  for (int i = 0; text[i] != '\0'; ++i) {
    if (!widgettest::cell_shows(font, text[i], x + i * font->width, y, fg, bg)) return false;
  }
  return true;
}

TEST_F(ColorSelectorTest, LayoutExample) {
  // The expected values follow from a width of 100: the frame is 100 / 20 = 5, so the number box
  // starts at 60 + 5 = 65. Three columns of 32 after a margin of 8 need 104 pixels, which puts the
  // right edge at 10 + 104 = 114, beyond the swatch's own 110.
  Color_Selector s(10, 20, 110, 60, widgettest::colour(3), 1, 2, 3);
  EXPECT_EQ(s.frame_width, 5);
  EXPECT_EQ(s.vx1, 10);
  EXPECT_EQ(s.vy1, 65);
  EXPECT_EQ(s.vx2, 114);
  EXPECT_EQ(s.vy2, 97);
  EXPECT_EQ(s.rx, 18);
  EXPECT_EQ(s.gx, 50);
  EXPECT_EQ(s.bx, 82);
  EXPECT_EQ(s.ty, 73);
  EXPECT_EQ(s.text_bg, GrBlack());
  EXPECT_EQ(s.value_frame.intcolor, GrBlack());
  EXPECT_EQ(s.swatch_frame.intcolor, s.cell);
  EXPECT_EQ(s.swatch_frame.leftcolor, widgettest::colour(3));
  EXPECT_EQ(s.value_frame.bottomcolor, widgettest::colour(3));

  // A width of 19 is below 20, so the integer division leaves no frame at all.
  Color_Selector narrow(10, 20, 29, 60, 1, 0, 0, 0);
  EXPECT_EQ(narrow.frame_width, 0);
  Color_Selector wide(10, 20, 200, 60, 1, 0, 0, 0);
  EXPECT_EQ(wide.vx2, 200) << "a wide swatch gives its columns to the number box";
}

TEST_F(ColorSelectorTest, StartsWithClampedIntensitiesInAPrivateCell) {
  Color_Selector s(10, 20, 110, 60, 1, -5, 300, 128);
  EXPECT_EQ(s.r, 0);
  EXPECT_EQ(s.g, 255);
  EXPECT_EQ(s.b, 128);
  if (!has_private_cells()) {
    EXPECT_EQ(s.cell, ColorNone);
    return;
  }
  // No intensity can be -1, so a query that left these untouched would be noticed.
  int r = -1, g = -1, b = -1;
  ASSERT_TRUE(GrQueryColor(s.cell, &r, &g, &b));
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0, 255, 128}));
}

TEST_F(ColorSelectorTest, DrawsTheSwatchAndTheThreeNumbers) {
  const int c = widgettest::colour(3);
  Color_Selector s(10, 20, 110, 60, c, 7, 42, 255);
  // Construction draws nothing, so the pixels below exist only because of this call.
  s.cdraw();
  EXPECT_EQ(GrPixel(5, 15), c) << "the swatch frame";
  EXPECT_EQ(GrPixel(119, 100), c) << "the number box frame";
  if (has_private_cells()) {
    EXPECT_EQ(GrPixel(60, 40), s.cell);
  }
  EXPECT_TRUE(number_shows(7, 18, 73, c, GrBlack()));
  EXPECT_TRUE(number_shows(42, 50, 73, c, GrBlack()));
  EXPECT_TRUE(number_shows(255, 82, 73, c, GrBlack()));
}

struct Adjustment {
  const char* keys;
  int r, g, b;  // from 100, 100, 100
};

TEST_F(ColorSelectorTest, AdjustKeyTable) {
  // Each row of keys steps one intensity by +10, +1, -1 and -10, and capitals do nothing.
  // Seventeen q presses would reach 100 + 170 = 270 and stop at 255; eleven r presses would reach
  // -10 and stop at 0. The last row presses every key once, and the steps cancel out.
  const Adjustment cases[] = {
      {"q", 110, 100, 100}, {"w", 101, 100, 100}, {"e", 99, 100, 100},  {"r", 90, 100, 100},
      {"a", 100, 110, 100}, {"s", 100, 101, 100}, {"d", 100, 99, 100},  {"f", 100, 90, 100},
      {"z", 100, 100, 110}, {"x", 100, 100, 101}, {"c", 100, 100, 99},  {"v", 100, 100, 90},
      {"QWZ", 100, 100, 100}, {"", 100, 100, 100}, {"qqqqqqqqqqqqqqqqq", 255, 100, 100},
      {"rrrrrrrrrrr", 0, 100, 100}, {"qwerasdfzxcv", 100, 100, 100},
  };
  // One selector for the whole table: every setup takes a palette cell for good.
  Color_Selector s(10, 20, 110, 60, widgettest::colour(3), 100, 100, 100);
  for (const Adjustment& c : cases) {
    SCOPED_TRACE(std::string("keys \"") + c.keys + "\"");
    s.r = s.g = s.b = 100;
    // The fields were set directly, so the cell has to be brought in line with them. Otherwise a
    // row whose keys do nothing could find the colour left by the row before.
    s.cset();
    queue_keys(c.keys);
    ASSERT_TRUE(GrQueueKey(KEY_ESC));
    s.adjust();
    EXPECT_EQ((std::vector<int>{s.r, s.g, s.b}), (std::vector<int>{c.r, c.g, c.b}));
    if (has_private_cells()) {
      int r = -1, g = -1, b = -1;
      ASSERT_TRUE(GrQueryColor(s.cell, &r, &g, &b));
      EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{c.r, c.g, c.b})) << "the cell follows the keys";
    }
  }
}

TEST_F(ColorSelectorTest, ClampsAtBothEnds) {
  Color_Selector s(10, 20, 110, 60, 1, 250, 5, 0);
  s.add_r(10);
  s.add_g(-10);
  s.add_b(1000);
  EXPECT_EQ((std::vector<int>{s.r, s.g, s.b}), (std::vector<int>{255, 0, 255}));
  s.add_b(-100000);
  EXPECT_EQ(s.b, 0);
}

TEST_F(ColorSelectorTest, EscapeFirstDrawsNothing) {
  Color_Selector s(10, 20, 110, 60, 1, 10, 20, 30);
  // Escape must also be recognised with 0x100 added to its code, so adjust cannot depend on the
  // plain code alone.
  ASSERT_TRUE(GrQueueKey(0x100 + KEY_ESC));
  s.adjust();
  EXPECT_EQ(widgettest::count_pixels(0, 0, 639, 479, 0), 640 * 480);
}

TEST_F(ColorSelectorTest, GrowingTakesANewCellAndLeavesTheOldOne) {
  Color_Selector s(10, 20, 110, 60, widgettest::colour(3), 10, 20, 30);
  const int first = s.cell;
  // The width becomes 140, so the frame is 140 / 20 = 7, and the right edge at 150 now exceeds the
  // 114 the numbers need.
  s.add_x(40);
  EXPECT_EQ(s.xx2, 150);
  EXPECT_EQ(s.frame_width, 7) << "laid out again";
  EXPECT_EQ(s.vx2, 150);
  s.add_y(-10);
  EXPECT_EQ(s.vy1, 50 + 7);
  if (!has_private_cells()) return;
  EXPECT_NE(s.cell, first);
  // Changes the colour after the growth, so the query below can tell whether the first cell is
  // still connected to the selector.
  s.add_r(100);
  int r = -1, g = -1, b = -1;
  ASSERT_TRUE(GrQueryColor(first, &r, &g, &b));
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{10, 20, 30})) << "the old cell keeps its colour";
  EXPECT_EQ(GrPixel(60, 40), s.cell);
}

}  // namespace
