// The fonts and fonts.dir that the build makes answer the requests of the test
// program's widgets on 640 x 480, 800 x 600 and 1024 x 768 screens, hold every ink
// pixel of the X11 strikes they come from, and are named for their cells.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bevel/detail/text.h"
#include "common/le_bytes.h"
#include "common/header_block.h"
#include "tests/tools/pcf_reader.h"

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
  const auto* raw = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto count = static_cast<int32_t>(bevel::le::u32(raw + 4));
  ASSERT_EQ(bytes.size(), 8 + count * sizeof(FontDirEntry));
  for (int32_t i = 0; i < count; ++i) {
    FontDirEntry e;
    bevel::text::read_header_block(raw + 8 + i * sizeof(FontDirEntry), &e);
    SCOPED_TRACE(e.name);
    const Font* font = GrLoadFont(e.name);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(std::memcmp(font, &e, sizeof e), 0) << "the entry is the font file's header block";
  }
}

struct StrikeFont {
  std::string name, source;
};

std::vector<StrikeFont> strike_fonts() {
  std::vector<StrikeFont> list;
  std::stringstream in(BEVEL_STRIKE_FONTS);
  std::string item;
  while (std::getline(in, item, ',')) {
    auto eq = item.find('=');
    if (eq != std::string::npos) list.push_back({item.substr(0, eq), item.substr(eq + 1)});
  }
  return list;
}

std::vector<std::string> glyph_rows(const Font* font, int code) {
  const int k = code - font->firstchar;
  const int w = font->fixed ? font->width : font->widths[k];
  const uint8_t* bits = font->fixed ? font->bitmap + k * font->glyphsize : font->glyphs[k];
  std::vector<std::string> rows(static_cast<size_t>(font->height), std::string(static_cast<size_t>(w), '.'));
  for (int y = 0; y < font->height; ++y)
    for (int x = 0; x < w; ++x)
      if ((bits[y * ((w + 7) / 8) + x / 8] >> (7 - x % 8)) & 1) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
  return rows;
}

// The first inked column from the pen, or 0 for a glyph without ink.
int ink_left(const pcf::Glyph& g) {
  size_t first = std::string::npos;
  for (const std::string& row : g.rows) first = std::min(first, row.find('#'));
  return first == std::string::npos ? 0 : g.left + static_cast<int>(first);
}

// Every glyph of `font` shows its source bitmap exactly: the source's rows above the
// baseline end on the font's baseline row, and its columns start at the pen, which
// a fixed-width cell moves right by the ink that reaches furthest left of it (a
// proportional glyph by its own).
void expect_source_pixels(const Font* font, pcf::Font& source) {
  int fixed_pen = 0;
  for (int code = font->firstchar; code <= font->lastchar; ++code)
    if (source.glyphs.count(code)) fixed_pen = std::max(fixed_pen, -ink_left(source.glyphs[code]));
  for (int code = font->firstchar; code <= font->lastchar; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    const std::vector<std::string> got = glyph_rows(font, code);
    std::vector<std::string> want(got.size(), std::string(got.empty() ? 0 : got[0].size(), '.'));
    auto it = source.glyphs.find(code);
    if (it != source.glyphs.end()) {
      const pcf::Glyph& g = it->second;
      const int pen = font->fixed ? fixed_pen : std::max(0, -ink_left(g));
      const int top = font->baseline + 1 - g.ascent;
      for (size_t y = 0; y < g.rows.size(); ++y)
        for (size_t x = 0; x < g.rows[y].size(); ++x) {
          if (g.rows[y][x] != '#') continue;
          const int gx = pen + g.left + static_cast<int>(x), gy = top + static_cast<int>(y);
          ASSERT_TRUE(gy >= 0 && gy < font->height && gx >= 0 && gx < static_cast<int>(want[0].size()))
              << "source pixel " << x << "," << y << " falls outside the glyph";
          want[static_cast<size_t>(gy)][static_cast<size_t>(gx)] = '#';
        }
    }
    ASSERT_EQ(got, want);
  }
}

TEST(BuiltFonts, StrikesKeepEveryInkPixelOfTheirSource) {
  ASSERT_EQ(chdir(BEVEL_DATA_DIR), 0) << BEVEL_DATA_DIR;
  GrSetFontPath("./");
  const auto fonts = strike_fonts();
  ASSERT_FALSE(fonts.empty());
  for (const StrikeFont& f : fonts) {
    SCOPED_TRACE(f.name + " from " + f.source);
    pcf::Font source;
    ASSERT_TRUE(pcf::read(f.source, source));
    const Font* font = GrLoadFont(f.name.c_str());
    ASSERT_NE(font, nullptr);
    expect_source_pixels(font, source);
  }
}

// The same strikes over all of Latin-1, whose fractions and accented capitals reach
// further than the letters (the 12-point Courier's fractions pass its advance).
TEST(BuiltFonts, StrikesOverLatin1KeepEveryInkPixel) {
  const std::string dir = "/tmp/bevel-latin1-" + std::to_string(getpid());
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  GrSetFontPath((dir + "/").c_str());
  for (const StrikeFont& f : strike_fonts()) {
    SCOPED_TRACE(f.name + " from " + f.source);
    const std::string out = dir + "/" + f.name + ".fnt";
    const std::string command = std::string(BEVEL_FONTCONV) + " --latin1 --family x " + f.source + " " + out +
                                " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    pcf::Font source;
    ASSERT_TRUE(pcf::read(f.source, source));
    const Font* font = GrLoadFont(f.name.c_str());
    ASSERT_NE(font, nullptr);
    EXPECT_LE(font->firstchar, 32);
    EXPECT_EQ(font->lastchar, 255);
    expect_source_pixels(font, source);
    std::remove(out.c_str());
  }
  rmdir(dir.c_str());
}

// "cour7x13" is a 7 x 13 cell, "times15" 15 rows: the name is what fonts.dir and
// the documentation promise.
TEST(BuiltFonts, NamesGiveTheirCells) {
  ASSERT_EQ(chdir(BEVEL_DATA_DIR), 0) << BEVEL_DATA_DIR;
  GrSetFontPath("./");
  std::ifstream in("fonts.dir", std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GE(bytes.size(), 8u);
  for (size_t at = 8; at + sizeof(FontDirEntry) <= bytes.size(); at += sizeof(FontDirEntry)) {
    FontDirEntry e;
    bevel::text::read_header_block(reinterpret_cast<const uint8_t*>(bytes.data()) + at, &e);
    SCOPED_TRACE(e.name);
    int w = 0, h = 0;
    if (std::sscanf(e.name, "cour%dx%d", &w, &h) == 2) {
      EXPECT_EQ(e.width, w);
      EXPECT_EQ(e.height, h);
    } else {
      ASSERT_EQ(std::sscanf(e.name, "times%d", &h), 1);
      EXPECT_EQ(e.height, h);
    }
  }
}

}  // namespace
