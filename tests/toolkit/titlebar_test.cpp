#include "tests/toolkit/widget_fixture.h"

#include <filesystem>
#include <string>

namespace {

using widgettest::WidgetTest;

class TitleBarTest : public WidgetTest {};

Font* pc8x8() { return GrLoadFont("@:pc8x8.fnt"); }

TEST_F(TitleBarTest, WorkedExampleOnA640By480Screen) {
  Title_Bar bar("Test Window", "p28x15");
  EXPECT_EQ(bar.title_len, 11);
  EXPECT_EQ(bar.color, Wcp.active_title_bar);
  bar.locate(159, 119, 477, 357);
  EXPECT_EQ(bar.x1(), 160);
  EXPECT_EQ(bar.y1(), 120);
  EXPECT_EQ(bar.x2(), 476);
  EXPECT_EQ(bar.y2(), 135);
  EXPECT_EQ(bar.option.font, pc8x8()) << "the font cell asked for is 28 x 15";
  EXPECT_EQ(bar.option.fgcolor, Wcp.char_act_title);
  EXPECT_EQ(bar.option.bgcolor, Wcp.active_title_bar);
  // 11 cells of 8 x 8 centred in 316 x 15.
  EXPECT_EQ(bar.text_x, (316 - 88) / 2 + 160);
  EXPECT_EQ(bar.text_y, (15 - 8) / 2 + 120);

  Title_Bar taller("Test Window", "p28x15");
  taller.locate(159, 119, 477, 1000);
  EXPECT_EQ(taller.y2(), bar.y2()) << "the fourth argument has no effect";
  EXPECT_EQ(taller.text_y, bar.text_y);
}

TEST_F(TitleBarTest, DrawsTheBarThenTheCentredTitle) {
  Title_Bar bar("AB", "times");
  bar.locate(99, 49, 201, 300);
  bar.cdraw();
  const int fg = Wcp.char_act_title;
  const int bg = Wcp.active_title_bar;
  EXPECT_EQ(GrPixel(100, 50), bg);
  EXPECT_EQ(GrPixel(200, 65), bg);
  EXPECT_EQ(GrPixel(100, 66), 0) << "the bar is MaxY / 30 high";
  EXPECT_TRUE(widgettest::cell_shows(pc8x8(), 'A', bar.text_x, bar.text_y, fg, bg));
  EXPECT_TRUE(widgettest::cell_shows(pc8x8(), 'B', bar.text_x + 8, bar.text_y, fg, bg));
}

// An empty title asks for a cell the bar's full width; nothing divides by zero.
TEST_F(TitleBarTest, EmptyTitleAsksForACellAsWideAsTheBar) {
  Title_Bar bar("", "p316x15");
  EXPECT_EQ(bar.title_len, 0);
  bar.locate(159, 119, 477, 357);
  EXPECT_EQ(bar.option.font, pc8x8());
  EXPECT_EQ(bar.text_x, (316 - 0) / 2 + 160);
  bar.cdraw();
  EXPECT_EQ(GrPixel(300, 130), Wcp.active_title_bar);
}

// A failed first lookup shows the message, waits for a key, and lays the title out
// with the default font.
TEST_F(TitleBarTest, FailedLookupReportsAndMeasuresWithTheDefaultFont) {
  Title_Bar bar("Title", "nosuchfamily");
  ASSERT_TRUE(GrQueueKey(' '));
  bar.locate(159, 119, 477, 357);
  EXPECT_EQ(kbhit(), 0) << "the message line waited for the key";
  EXPECT_EQ(bar.option.font, nullptr);
  EXPECT_EQ(bar.option.xmag, 1);
  EXPECT_EQ(bar.text_x, (316 - 5 * 8) / 2 + 160);
  EXPECT_EQ(bar.text_y, (15 - 14) / 2 + 120);
  EXPECT_TRUE(widgettest::message_line_shows("Null returned from GrFind 0"));
}

TEST_F(TitleBarTest, WiderTitleThanBarByAnOddCountStartsOneLeft) {
  // 5 cells of the default font's 8 pixels: 40 wide in a bar 37 wide. No font of
  // the family fits a cell of 7.
  Title_Bar bar("ABCDE", "times");
  ASSERT_TRUE(GrQueueKey(' '));
  bar.locate(99, 0, 138, 0);
  EXPECT_EQ(bar.x2() - bar.x1(), 37);
  EXPECT_EQ(bar.text_x, bar.x1() - 1);
}

TEST_F(TitleBarTest, SchemeChangeReachesTheTextButNotTheBarColour) {
  Title_Bar bar("T", "times");
  const int built = Wcp.active_title_bar;
  Wcp.active_title_bar = widgettest::colour(4);
  bar.locate(0, 0, 100, 0);
  EXPECT_EQ(bar.color, built);
  EXPECT_EQ(bar.option.bgcolor, widgettest::colour(4));
}

// A redraw lays the bar out as a full lookup would: a new rectangle asks for a new
// cell, and a bar for which no font fits any more reports that at every locate and
// keeps its last font, until a font fits again.
TEST_F(TitleBarTest, RepeatedLocatesFollowTheRectangle) {
  Title_Bar bar("Test Window", "p28x15");
  bar.locate(159, 119, 477, 357);
  ASSERT_EQ(bar.option.font, pc8x8());
  bar.option.fgcolor = 0, bar.option.xmag = 3, bar.text_x = -1;  // a locate fills them again
  bar.locate(159, 119, 477, 357);
  EXPECT_EQ(bar.option.font, pc8x8());
  EXPECT_EQ(bar.option.fgcolor, Wcp.char_act_title);
  EXPECT_EQ(bar.option.xmag, 1);
  EXPECT_EQ(bar.text_x, (316 - 88) / 2 + 160);

  bar.locate(159, 119, 488, 357);  // a cell of 29 x 15: the 8 x 16 font
  EXPECT_EQ(bar.option.font, GrLoadFont("@:pc8x16.fnt"));
  EXPECT_EQ(bar.text_y, (15 - 16) / 2 + 120);
  bar.locate(159 + 5, 119 + 7, 477 + 5, 357);  // the same cell elsewhere: moved, same font
  EXPECT_EQ(bar.option.font, pc8x8());
  EXPECT_EQ(bar.text_x, (316 - 88) / 2 + 165);
  EXPECT_EQ(bar.text_y, (15 - 8) / 2 + 127);

  for (int i = 0; i < 2; ++i) {  // a cell of 27 x 15: nothing fits
    ASSERT_TRUE(GrQueueKey(' '));
    bar.locate(159, 119, 466, 357);
    EXPECT_EQ(kbhit(), 0) << "locate " << i << " reported the failure and waited";
    EXPECT_EQ(bar.option.font, pc8x8()) << "the last font stays";
  }
  bar.locate(159, 119, 488, 357);
  EXPECT_EQ(bar.option.font, GrLoadFont("@:pc8x16.fnt"));
}

// Title bars over font folders of the test's own, under `root`: the widgets' font
// path and directory come back afterwards, whatever the test's outcome.
class OwnFontFolderTest : public TitleBarTest {
 protected:
  void SetUp() override {
    TitleBarTest::SetUp();
    widgets_ = GrGetFontPath();
    _GrUnloadFontDB();
  }
  void TearDown() override {
    _GrUnloadFontDB();
    GrSetFontPath(widgets_.c_str());
    std::filesystem::remove_all(root_);
    TitleBarTest::TearDown();
  }

  // The folder root/name/ holding "t.fnt" (a copy of `file`) and a font directory
  // naming it as the proportional family "tfam", 14 pixels high; its path.
  std::string font_folder(const std::string& name, const char* file) {
    const std::string folder = root_ + "/" + name + "/";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::string(BEVEL_BUILD_DATA_DIR "/") + file, folder + "t.fnt");
    std::vector<uint8_t> dir;
    widgettest::put32(dir, GR_FONTDIR_MAGIC);
    widgettest::put32(dir, 1);
    for (int v : {0, 14, 32, 126, 0, 0, 11, 1}) widgettest::put16(dir, v);  // proportional, 14 high
    widgettest::put_name(dir, "t.fnt");
    widgettest::put_name(dir, "tfam");
    FILE* out = std::fopen((folder + "fonts.dir").c_str(), "wb");
    EXPECT_NE(out, nullptr) << folder;
    if (out != nullptr) {
      std::fwrite(dir.data(), 1, dir.size(), out);
      std::fclose(out);
    }
    return folder;
  }

 private:
  const std::string root_ = "/tmp/bevel-title-fonts-" + std::to_string(getpid());
  std::string widgets_;
};

// The font path is part of what a layout is made from: the same directory entry in
// another folder is another font file.
TEST_F(OwnFontFolderTest, ANewFontPathIsSearchedAgain) {
  const std::string first = font_folder("a", "times14.fnt");
  const std::string second = font_folder("b", "times20.fnt");
  GrSetFontPath(first.c_str());

  Title_Bar bar("Path", "tfam");
  bar.locate(159, 119, 477, 357);
  ASSERT_NE(bar.option.font, nullptr);
  EXPECT_EQ(bar.option.font->height, 14);
  GrSetFontPath(second.c_str());  // the directory stays read; the entry's file is now b/t.fnt
  bar.locate(159, 119, 477, 357);
  ASSERT_NE(bar.option.font, nullptr);
  EXPECT_EQ(bar.option.font->height, 20);
  EXPECT_EQ(bar.text_y, (15 - 20) / 2 + 120);
  GrSetFontPath(first.c_str());
  bar.locate(159, 119, 477, 357);
  EXPECT_EQ(bar.option.font->height, 14);
}

// A program may release the title's font between redraws: the next layout searches
// again and loads it afresh rather than handing back the released one.
TEST_F(OwnFontFolderTest, AReleasedFontIsSearchedAgain) {
  const std::string folder = font_folder("released", "times14.fnt");
  GrSetFontPath(folder.c_str());

  Title_Bar bar("Gone", "tfam");
  bar.locate(159, 119, 477, 357);
  ASSERT_NE(bar.option.font, nullptr);
  ASSERT_EQ(_GrLookupInResList((folder + "t.fnt").c_str()), bar.option.font);
  GrUnloadFont(bar.option.font);
  ASSERT_EQ(_GrLookupInResList((folder + "t.fnt").c_str()), nullptr);
  bar.locate(159, 119, 477, 357);
  EXPECT_NE(_GrLookupInResList((folder + "t.fnt").c_str()), nullptr) << "the search loaded the font again";
  EXPECT_EQ(bar.option.font, _GrLookupInResList((folder + "t.fnt").c_str()));
  bar.cdraw();  // draws with the font now loaded
}

}  // namespace
