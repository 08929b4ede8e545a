// A button keeps its shape whatever its label: with the programs' own fonts (the
// proportional "times", the fixed-width "cour"), labels of 1 to 12 characters on faces from 30 x 20 to 300 x 150 leave every pixel of the
// bevel as a button without a label draws it, and still show on the face.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/toolkit/widget_fixture.h"

namespace {

using widgettest::colour;
using widgettest::count_pixels;

class ButtonShapeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { GrSetFontPath(BEVEL_BUILD_DATA_DIR "/"); }
  void SetUp() override {
    ASSERT_EQ(Graphic::MaxX, 639) << "the tests expect a 640 x 480 screen";
    GrSetContext(nullptr);
    GrResetClipBox();
    widgettest::set_scheme();
  }
};

struct Face {
  int w, h;
};

// The pixels of the bevel (the frame outside the face) and of a ring one pixel
// wider, which nothing of the button may touch.
std::vector<int> bevel_and_ring(int x1, int y1, int x2, int y2) {
  const int t = Graphic::MaxX / 100 + 1;
  std::vector<int> px;
  for (int y = y1 - t; y <= y2 + t; ++y) {
    for (int x = x1 - t; x <= x2 + t; ++x) {
      if (x < x1 || x > x2 || y < y1 || y > y2) px.push_back(GrPixel(x, y));
    }
  }
  return px;
}

int differences(const std::vector<int>& a, const std::vector<int>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n + static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

TEST_F(ButtonShapeTest, NoLabelCoversTheBevel) {
  const Face faces[] = {{30, 20}, {40, 30}, {60, 24}, {100, 60}, {120, 40}, {160, 100}, {200, 50}, {300, 150}};
  const std::string text = "Hello, world";
  const int x1 = 100, y1 = 100;
  for (const char* family : {"times", "cour"}) {
    for (const Face& f : faces) {
      const int x2 = x1 + f.w - 1, y2 = y1 + f.h - 1;
      GrClearScreen(colour(4));
      Button bare(x1, y1, x2, y2, "", 1, 1, family);
      const std::vector<int> expected = bevel_and_ring(x1, y1, x2, y2);
      for (size_t n = 1; n <= text.size(); ++n) {
        const std::string label = text.substr(0, n);
        SCOPED_TRACE(std::string(family) + " \"" + label + "\" on " + std::to_string(f.w) + " x " +
                     std::to_string(f.h));
        GrClearScreen(colour(4));
        // A fixed-width family has no font for a cell narrower than its narrowest:
        // the message line then waits for this key, and the label is drawn in the
        // default font, inside the face all the same.
        ASSERT_TRUE(GrQueueKey(' '));
        Button b(x1, y1, x2, y2, label.c_str(), 1, 1, family);
        while (kbhit()) getkey();
        EXPECT_EQ(differences(bevel_and_ring(x1, y1, x2, y2), expected), 0) << "bevel pixels the label covered";
        EXPECT_GT(count_pixels(x1, y1, x2, y2, Wcp.button_text), 0) << "no label on the face";
        b.downcolor();
        b.upcolor();
        EXPECT_EQ(differences(bevel_and_ring(x1, y1, x2, y2), expected), 0) << "bevel pixels covered after a press";
      }
    }
  }
}

// The label of the button the fault was seen on is drawn whole: the font is chosen
// to fit the face's width, not only its height.
TEST_F(ButtonShapeTest, AFittingFontIsChosenByWidthAndHeight) {
  Button b(100, 100, 199, 159, "Hello", 0, 1, "times");
  const int w = GrStringWidth("Hello", 5, &b.option);
  const int h = GrStringHeight("Hello", 5, &b.option);
  EXPECT_LE(w, 100);
  EXPECT_LE(h, 60);
  EXPECT_GE(w, 50) << "a font far smaller than the face allows";
  EXPECT_GE(b.text_x, 100);
  EXPECT_LE(b.text_x + w - 1, 199);
}

}  // namespace
