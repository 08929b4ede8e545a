/*
 * Checks the text grid of Twindow: how its size and place follow from the window's interior and
 * the font cell, and how printed text reaches the grid and the screen. setup() lays the grid out,
 * print() stores characters and shows those that fall on visible rows, and cdraw() paints the
 * window with its text. The grid keeps one row more than it shows, and a newline on that row
 * scrolls. The helpers look at the two sides separately: stored_row reads the grid,
 * screen_row_shows compares pixels.
 */
#include <string>

#include "tests/toolkit/widget_fixture.h"

namespace {

using widgettest::WidgetTest;

class TwindowTest : public WidgetTest {};

// The grid row as stored, spare row included.
std::string stored_row(const Twindow& t, int row) {
  std::string s;
  for (int j = 0; j < t.cols; ++j) s.push_back(t.get_c(row, j));
  return s;
}

// What a row holding `text` from column 1 looks like in the grid.
std::string grid_row(const Twindow& t, const std::string& text) {
  std::string s = " " + text;
  // Pads a short text with blanks and cuts a long one, so the result has the same length as
  // stored_row's.
  s.resize(static_cast<size_t>(t.cols), ' ');
  return s;
}

// True when visible row `row` of the screen shows `text` from column 1 on.
bool screen_row_shows(const Twindow& t, int row, const std::string& text) {
  const Font* font = widgettest::font_of(t.option);
  // The blank cells are compared as well, so remains of an earlier, longer line make the row fail.
  const std::string cells = grid_row(t, text);
  for (int j = 0; j < t.cols; ++j) {
    const int x = t.region.xpos + j * font->width;
    const int y = t.region.ypos + row * font->height;
    if (!widgettest::cell_shows(font, static_cast<unsigned char>(cells[static_cast<size_t>(j)]), x, y,
                                Wcp.char_in_win, Wcp.window))
      return false;
  }
  return true;
}

// A text window in the 8 x 16 font whose interior holds three rows: the interior's
// edge difference becomes 50 (iy1 is 136).
void make_three_rows(Twindow& t) {
  t.win.yy2 = 136 + 50 + 1;
  // The moved edge takes effect through a new layout: 50 / 16 gives 3 rows with 2 pixels over.
  t.setup();
  ASSERT_EQ(t.rows, 3);
}

TEST_F(TwindowTest, WorkedExampleGridOf39By13) {
  Twindow t("Test Window", "mono", 20, 20);
  EXPECT_EQ(t.option.font, GrLoadFont("@:pc8x16.fnt"));
  // The interior is 316 x 220: 316 / 8 gives 39 columns and 220 / 16 gives 13 rows. The pixels
  // left over, 4 and 12, are split evenly, so the grid starts at 160 + 2 and 136 + 6.
  EXPECT_EQ(t.cols, 39);
  EXPECT_EQ(t.rows, 13);
  EXPECT_EQ(t.region.width, 39);
  EXPECT_EQ(t.region.height, 13);
  EXPECT_EQ(t.region.lineoffset, 39);
  EXPECT_EQ(t.region.xpos, 162);
  EXPECT_EQ(t.region.ypos, 142);
  EXPECT_EQ(t.region.fgcolor, Wcp.char_in_win);
  EXPECT_EQ(t.region.bgcolor, Wcp.window);
  EXPECT_EQ(t.region.chrtype, GR_BYTE_TEXT);
  EXPECT_EQ(t.line, 0);
  EXPECT_EQ(t.col, 0);
  for (int row = 0; row <= t.rows; ++row) EXPECT_EQ(stored_row(t, row), grid_row(t, "")) << "row " << row;
  EXPECT_EQ(widgettest::count_pixels(0, 0, 639, 479, 0), 640 * 480) << "construction draws nothing";
}

TEST_F(TwindowTest, CountsAsThreeLiveGraphicsAndFreesItsGrid) {
  const int before = Graphic::ccount;
  {
    Twindow t("Test Window", "mono", 20, 20);
    EXPECT_EQ(Graphic::ccount, before + 3) << "itself, its window and the window's title bar";
    t.setup();  // a second layout replaces the storage (the leak checker sees the rest)
  }
  EXPECT_EQ(Graphic::ccount, before);
}

TEST_F(TwindowTest, WithoutAFontItReportsAndLaysOutWithTheDefaultFont) {
  // The report of the failed lookup waits for a key, so one has to be queued before the
  // constructor runs.
  ASSERT_TRUE(GrQueueKey(' '));
  Twindow t("Test Window", "nosuchfamily", 20, 20);
  EXPECT_TRUE(widgettest::message_line_shows("Null returned from GrFind 0"));
  EXPECT_EQ(t.option.font, nullptr);
  // The default font's 8 x 14 cells in 316 x 220.
  EXPECT_EQ(t.cols, 39);
  EXPECT_EQ(t.rows, 15);
  EXPECT_EQ(t.region.xpos, 162);
  EXPECT_EQ(t.region.ypos, 136 + (220 - 210) / 2);
  t.cdraw();
  t.print("ok\n");
  EXPECT_TRUE(screen_row_shows(t, 0, "ok"));
}

TEST_F(TwindowTest, PrintingLeavesColumnZeroBlankAndCutsLongLines) {
  Twindow t("Test Window", "mono", 20, 20);
  t.cdraw();
  t.print("abc");
  EXPECT_EQ(stored_row(t, 0), grid_row(t, "abc"));
  EXPECT_EQ(t.col, 3);
  EXPECT_TRUE(screen_row_shows(t, 0, "abc")) << "characters show as they are printed";

  // Column 0 stays blank, so 39 columns take 38 characters; the last 7 of these 45 are dropped and
  // do not wrap.
  const std::string longer(45, 'x');
  t.print("\n");
  t.print(longer.c_str());
  t.print("\nnext\n");
  EXPECT_EQ(stored_row(t, 1), grid_row(t, std::string(38, 'x'))) << "at most cols - 1 characters";
  EXPECT_EQ(stored_row(t, 2), grid_row(t, "next"));
  EXPECT_TRUE(screen_row_shows(t, 1, std::string(38, 'x')));
  EXPECT_TRUE(screen_row_shows(t, 2, "next"));
  EXPECT_EQ(t.line, 3);
}

TEST_F(TwindowTest, ControlCharactersTakeACellAndAnEmptyStringDoesNothing) {
  Twindow t("Test Window", "mono", 20, 20);
  t.cdraw();
  t.print("\r\t\x01z");
  EXPECT_EQ(stored_row(t, 0), grid_row(t, "\r\t\x01z"));
  EXPECT_TRUE(screen_row_shows(t, 0, "\r\t\x01z"));
  const std::vector<int> before = widgettest::grab(0, 0, 639, 479);
  t.print("");
  t.print(String(""));
  EXPECT_EQ(t.col, 4);
  EXPECT_EQ(widgettest::grab(0, 0, 639, 479), before);
}

TEST_F(TwindowTest, ThreeRowsFillThenScrollThroughTheSpareRow) {
  Twindow t("Test Window", "mono", 20, 20);
  make_three_rows(t);
  EXPECT_EQ(t.region.ypos, 137);
  t.cdraw();
  t.print("1\n2\n3\n");
  EXPECT_EQ(t.line, 3) << "the cursor sits on the spare row";
  EXPECT_TRUE(screen_row_shows(t, 0, "1"));
  EXPECT_TRUE(screen_row_shows(t, 1, "2"));
  EXPECT_TRUE(screen_row_shows(t, 2, "3"));

  t.print('4');
  EXPECT_EQ(stored_row(t, 3), grid_row(t, "4"));
  EXPECT_TRUE(screen_row_shows(t, 2, "3")) << "a character on the spare row is stored, not shown";

  // The newline on the spare row moves the rows up: "1" is lost, "4" becomes visible, and the
  // spare row is blank again while line stays at 3.
  t.print('\n');
  EXPECT_EQ(t.line, 3);
  EXPECT_TRUE(screen_row_shows(t, 0, "2"));
  EXPECT_TRUE(screen_row_shows(t, 1, "3"));
  EXPECT_TRUE(screen_row_shows(t, 2, "4"));
  EXPECT_EQ(stored_row(t, 3), grid_row(t, ""));

  // A short line after a long one shows only its own characters.
  t.print("longer line\n5\n");
  // Two more scrolls have run: the visible rows 2, 3, 4 became 3, 4, "longer line" and then 4,
  // "longer line", 5.
  EXPECT_TRUE(screen_row_shows(t, 1, "longer line"));
  EXPECT_TRUE(screen_row_shows(t, 2, "5"));
}

// The screen clear of a window drawing takes the grid's cells away, so every
// drawing of the text window shows the whole grid again.
TEST_F(TwindowTest, TextPrintedBeforeOrBetweenDrawingsStaysVisible) {
  Twindow t("Test Window", "mono", 20, 20);
  t.print("early\n");
  EXPECT_TRUE(screen_row_shows(t, 0, "early")) << "shown at the grid's place before any drawing";
  t.cdraw();
  EXPECT_TRUE(screen_row_shows(t, 0, "early"));
  t.print("later\n");
  t.cdraw();
  EXPECT_TRUE(screen_row_shows(t, 0, "early"));
  EXPECT_TRUE(screen_row_shows(t, 1, "later"));
}

TEST_F(TwindowTest, GridSmallerThanACell) {
  Twindow none("Test Window", "mono", 20, 20);
  // An interior 10 pixels high holds no 16 pixel row, so row 0 is the spare row and each newline
  // clears it; "ghi", printed without one, remains.
  none.win.yy2 = 136 + 10 + 1;
  none.setup();
  EXPECT_EQ(none.rows, 0);
  none.cdraw();
  const std::vector<int> drawn = widgettest::grab(0, 0, 639, 479);
  none.print("abc\ndef\n");
  none.print("ghi");
  EXPECT_EQ(stored_row(none, 0), grid_row(none, "ghi")) << "every line is composed in the spare row";
  EXPECT_EQ(widgettest::grab(0, 0, 639, 479), drawn) << "nothing is ever shown";

  Twindow narrow("Test Window", "mono", 20, 20);
  // Leaves room for one 8 pixel column, which is the blank column 0, so cols - 1 gives no place
  // for text.
  narrow.win.xx2 = narrow.win.xx1 + 1 + 12;
  narrow.setup();
  EXPECT_EQ(narrow.cols, 1);
  narrow.print("abc\n");
  EXPECT_EQ(narrow.get_c(0, 0), ' ') << "with one column every character is dropped";

  Twindow inverted("Test Window", "mono", 20, 20);
  // Edges in the wrong order must give counts of 0, not negative ones. The print at the end has no
  // expectation of its own: it passes by returning normally.
  inverted.win.xx2 = inverted.win.xx1 - 50;
  inverted.win.yy2 = inverted.win.yy1 - 50;
  inverted.setup();
  EXPECT_EQ(inverted.cols, 0);
  EXPECT_EQ(inverted.rows, 0);
  inverted.print("abc\n");
}

}  // namespace
