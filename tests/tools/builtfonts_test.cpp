// The fonts and fonts.dir that the build makes answer the requests of the test
// program's widgets on 640 x 480, 800 x 600 and 1024 x 768 screens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "bevel/text.h"

namespace {

struct Request {
  const char* what;
  int width, height;
  const char* family;
  bool fixed;
  int slack;  // the chosen cell may fall short of the request by at most this
};

// Title bars ask for (bar width / title length) x (MaxY / 30) with the title
// "Test Window"; buttons of 100 x 100 with two-letter labels ask for 50 x 100.
const Request kRequests[] = {
    {"text window", 20, 20, "cour", true, 3},
    {"title bar 640x480", 28, 15, "times", false, 1},
    {"title bar 800x600", 37, 19, "times", false, 1},
    {"title bar 1024x768", 46, 24, "times", false, 2},
    {"title bar 1024x768, full height", 46, 25, "times", false, 3},
};

// The test program's buttons are 100 x 100 with the labels "Ok" and "No": each asks
// for a 50 x 100 cell, and the label it gets must leave some of the face on every
// side, so the bevel around the face stays whole.
TEST(BuiltFonts, ButtonLabelsLieInsideTheirFaces) {
  ASSERT_EQ(chdir(BEVEL_DATA_DIR), 0) << BEVEL_DATA_DIR;
  GrSetFontPath(".\\");
  constexpr int face = 100;
  constexpr int margin = 4;
  for (const char* label : {"Ok", "No"}) {
    SCOPED_TRACE(label);
    TextOption option{};
    ASSERT_EQ(GrFindBestFont(face / 2, face, 0, "times", &option), &option);
    EXPECT_EQ(option.xmag, 1);
    EXPECT_LE(GrStringWidth(label, 2, &option), face - 2 * margin);
    EXPECT_LE(GrStringHeight(label, 2, &option), face - 2 * margin);
    EXPECT_GE(GrStringHeight(label, 2, &option), face / 2) << "a label that still fills most of the face";
  }
}

TEST(BuiltFonts, AnswerTheWidgetRequests) {
  ASSERT_EQ(chdir(BEVEL_DATA_DIR), 0) << BEVEL_DATA_DIR;
  GrSetFontPath(".\\");
  for (const Request& r : kRequests) {
    SCOPED_TRACE(r.what);
    TextOption option{};
    ASSERT_EQ(GrFindBestFont(r.width, r.height, 0, r.family, &option), &option);
    const Font* font = option.font;
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->family, r.family);
    EXPECT_EQ(font->fixed != 0, r.fixed);
    EXPECT_LE(font->height, r.height);
    EXPECT_GE(font->height, r.height - r.slack);
    if (r.fixed) {
      EXPECT_LE(font->width, r.width);
    }
    EXPECT_EQ(option.xmag, 1);
    EXPECT_EQ(option.ymag, 1);
    // Every character the widgets draw has a glyph.
    EXPECT_LE(font->firstchar, ' ');
    EXPECT_GE(font->lastchar, '~');
  }
}

TEST(BuiltFonts, EveryEntryLoadsAndMatchesItsFile) {
  ASSERT_EQ(chdir(BEVEL_DATA_DIR), 0) << BEVEL_DATA_DIR;
  GrSetFontPath("./");
  std::ifstream in("fonts.dir", std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GE(bytes.size(), 8u + sizeof(FontDirEntry));
  int32_t count = 0;
  std::memcpy(&count, bytes.data() + 4, 4);
  ASSERT_EQ(bytes.size(), 8 + count * sizeof(FontDirEntry));
  for (int32_t i = 0; i < count; ++i) {
    FontDirEntry e;
    std::memcpy(&e, bytes.data() + 8 + i * sizeof(FontDirEntry), sizeof e);
    SCOPED_TRACE(e.name);
    const Font* font = GrLoadFont(e.name);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(std::memcmp(font, &e, sizeof e), 0) << "the entry is the font file's header block";
  }
}

}  // namespace
