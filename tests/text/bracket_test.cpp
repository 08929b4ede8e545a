/*
 * Draws through each of several text and box calls at the spot where the mouse pointer stands,
 * then checks that the pointer is shown and has not moved. The mode must be set before the mouse
 * is started, and the pointer must be visible first, or the calls would have nothing to hide and
 * restore.
 */
#include "tests/text/textfixture.h"

namespace {

// Every drawing call of the text layer brackets its painting with the pointer
// hidden and still; afterwards the pointer shows again, on the screen and off it.
TEST(CursorBracket, EveryDrawingCallGivesThePointerBack) {
  texttest::enterMode();
  MouseInit();
  MouseDisplayCursor();
  ASSERT_TRUE(_GrMouseCheck());
  MouseCursorState at = MouseGetCursorState();
  ASSERT_TRUE(at.shown);

  // Static, because the cases are plain function pointers and their lambdas can therefore capture
  // nothing.
  static const FrameColors frame{1, 2, 3, 4, 5};
  static char cells[4] = {'a', 'b', 'c', 'd'};
  static char saved[4] = {};
  static TextRegion region{nullptr, cells, saved, 0, 0, 4, 1, 4, 1, 2, GR_BYTE_TEXT, nullptr, nullptr};
  struct Case {
    const char* what;
    void (*draw)(int x, int y);
  } cases[] = {
      {"framed box", [](int x, int y) { GrFramedBox(x - 5, y - 5, x + 5, y + 5, 3, &frame); }},
      {"framed box, no interior", [](int x, int y) {
         FrameColors f = frame;
         f.intcolor = ColorNone;
         GrFramedBox(x, y, x, y, 0, &f);
       }},
      {"string", [](int x, int y) { GrTextXY(x - 8, y - 4, "over the pointer", 1, 2); }},
      {"turned string", [](int x, int y) {
         TextOption o{nullptr, 2, 2, 1, 2, GR_TEXT_UP, 0, 0, GR_BYTE_TEXT, nullptr, nullptr};
         GrDrawString("up", 2, x, y, &o);
       }},
      {"region", [](int x, int y) {
         region.xpos = x - 4, region.ypos = y - 4;
         GrDumpTextRegion(&region);
       }},
      {"region, nothing changed", [](int, int) { GrDumpTextRegion(&region); }},
      {"string far off the screen", [](int, int) { GrTextXY(-1000, -1000, "x", 1, 2); }},
  };
  // The order of the cases matters: "nothing changed" dumps the region again just as the case
  // before it left it.
  for (const Case& c : cases) {
    c.draw(at.x, at.y);
    EXPECT_TRUE(_GrMouseCheck()) << c.what;
    MouseCursorState now = MouseGetCursorState();
    EXPECT_TRUE(now.shown) << c.what;
    EXPECT_EQ(now.x, at.x) << c.what;
    EXPECT_EQ(now.y, at.y) << c.what;
  }
  // Guards against a pass in which the calls left the pointer alone because they painted nothing.
  EXPECT_NE(texttest::countPixels(1), 0) << "the calls did draw";
  MouseUnInit();
}

}  // namespace
