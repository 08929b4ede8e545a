/*
 * Checks the Box widget's default size, its stream output, and how it draws and redraws itself.
 * Results are read back as pixels from the screen, which is cleared between drawings that are
 * compared. A counting subclass tells calls of the virtual fdraw apart from direct outlining by
 * cdraw.
 */
#include <sstream>

#include "tests/toolkit/widget_fixture.h"

namespace {

using widgettest::WidgetTest;
using widgettest::count_pixels;

class BoxTest : public WidgetTest {};

TEST_F(BoxTest, DefaultBoxIsATwelfthByAnEighthOfTheScreenInWhite) {
  // The expected corner matches 639 / 12 = 53 and 479 / 8 = 59, rounded down, on a 640 x 480
  // screen.
  Box box;
  EXPECT_EQ(box.x1(), 0);
  EXPECT_EQ(box.y1(), 0);
  EXPECT_EQ(box.x2(), 53);
  EXPECT_EQ(box.y2(), 59);
  EXPECT_EQ(box.color, GrWhite());
}

TEST_F(BoxTest, StreamsTheWordBoxThenTheFiveNumbersRunTogether) {
  Box box(1, 2, 3, 4, 5);
  std::ostringstream out;
  out << box;
  EXPECT_EQ(out.str(), "Box \n12345\n");

  // In hex the numbers are ffffffff, 14, 12c, fffffffc and 0, written with no separator; negative
  // values appear as 32-bit two's complement.
  Box negative(-1, 20, 300, -4, 0);
  std::ostringstream hex;
  hex << std::hex << negative;
  EXPECT_EQ(hex.str(), "Box \nffffffff14" "12cfffffffc0\n") << "the stream's own format applies";
}

TEST_F(BoxTest, OutlineIsTheSameWithTheCornersExchanged) {
  const int c = widgettest::colour(3);
  Box(10, 10, 30, 20, c).cdraw();
  const std::vector<int> first = widgettest::grab(0, 0, 40, 30);
  GrClearScreen(0);
  Box(30, 20, 10, 10, c).cdraw();
  EXPECT_EQ(widgettest::grab(0, 0, 40, 30), first);
  // One pixel wide, both corners included, interior untouched.
  EXPECT_EQ(GrPixel(10, 10), c);
  EXPECT_EQ(GrPixel(30, 20), c);
  EXPECT_EQ(count_pixels(11, 11, 29, 19, c), 0);
}

// The growth operations redraw through the fdraw slot, so a derived class's own
// drawing runs; cdraw does not go through it.
class CountingBox : public Box {
 public:
  using Box::Box;
  // Paints nothing, so the pixel found at (40, 30) later must come from cdraw.
  void fdraw() override { ++fdraws; }
  int fdraws = 0;
};

TEST_F(BoxTest, GrowthRedrawsThroughTheVirtualSlotAndLeavesTheOldOutline) {
  CountingBox counting(10, 10, 50, 50, widgettest::colour(3));
  counting.add_x(-10);
  counting.add_y(5);
  EXPECT_EQ(counting.fdraws, 2);
  EXPECT_EQ(counting.x2(), 40);
  EXPECT_EQ(counting.y2(), 55);
  counting.cdraw();
  EXPECT_EQ(counting.fdraws, 2) << "cdraw outlines without the fdraw slot";
  EXPECT_EQ(GrPixel(40, 30), widgettest::colour(3));

  const int c = widgettest::colour(5);
  Box plain(100, 100, 150, 150, c);
  plain.fdraw();
  // The right side moves from 150 to 140. Row 120 crosses both positions between the corners, so
  // each probe hits a vertical side.
  plain.add_x(-10);
  EXPECT_EQ(GrPixel(150, 120), c) << "nothing is erased before the redraw";
  EXPECT_EQ(GrPixel(140, 120), c);
}

}  // namespace
