/*
 * Draws short strings in small hand-made fonts and compares the pixels read back with pictures
 * worked out from the glyph art, or with an upright or unclipped drawing of the same string. Most
 * tests pair grab, which reads the expected box, with paintedBounds, which shows that nothing
 * landed outside it. enterMode starts each case on a screen of one colour, so cases do not see
 * each other's pixels. The size tests draw nothing and check the measuring calls, and the last
 * test repeats a few drawings in other frame depths.
 */
#include <string>

#include "tests/text/textfixture.h"

namespace {

using texttest::Bounds;
using texttest::enterMode;
using texttest::grab;
using texttest::HandFont;
using texttest::optionFor;
using texttest::paintedBounds;
using texttest::Picture;

// Both differ from the 0 of a fresh screen, so painted background counts in paintedBounds just as
// the glyphs do.
constexpr int kFg = 1, kBg = 2;

// The picture of `text` in the abc font, direction 0, each glyph pixel xmag x ymag;
// clear bits in `bg`, or `keep` where the background is left alone.
Picture abcPicture(const std::string& text, int fg, int bg, int xmag = 1, int ymag = 1) {
  // The text may hold only letters the font has, as they index the glyph art directly.
  const auto& g = texttest::abcGlyphs();
  Picture p{static_cast<int>(text.size()) * 3 * xmag, 4 * ymag, {}};
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      // Dividing undoes the magnification. With xmag 2, column 9 belongs to character 9 / 6 = 1
      // and to glyph column 9 / 2 % 3 = 1, the middle one.
      const auto& glyph = g[static_cast<size_t>(text[static_cast<size_t>(x / (3 * xmag))] - 'A')];
      p.px.push_back(glyph[static_cast<size_t>(y / ymag)][static_cast<size_t>(x / xmag % 3)] == '#' ? fg : bg);
    }
  return p;
}

// abc must stay declared before opt: members are initialised in that order, and opt takes its font
// from abc.
class DrawText : public ::testing::Test {
 protected:
  void SetUp() override { enterMode(); }
  HandFont abc{'A', true, 4, texttest::abcGlyphs(), 3, 1};
  TextOption opt = optionFor(abc.get(), kFg, kBg);
};

TEST_F(DrawText, UsualCasePaintsTheGlyphsInTheirBox) {
  GrDrawString("ABC", 3, 10, 20, &opt);
  EXPECT_EQ(grab(10, 20, 18, 23), abcPicture("ABC", kFg, kBg));
  EXPECT_EQ(paintedBounds(), (Bounds{10, 20, 18, 23}));
}

// A font of every byte code takes the glyph step without range tests: every code of
// strings of every length to 64 and beyond, each cell in its place.
TEST_F(DrawText, EveryByteCodeOfAWholeFont) {
  // Eight pixels wide and two high, covering codes 0 to 255.
  HandFont whole{0, true, 2, texttest::everyByteGlyphs()};
  opt.font = whole.get();
  int next = 0;  // the lengths add up to more than 256: every code is drawn
  // The longest string ends at 3 + 79 * 8 - 1 = 634, still on the 640-pixel screen.
  for (const int length : {1, 7, 8, 45, 64, 65, 79}) {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(next++ & 0xFF);
    // The length is passed explicitly and the text by data(), since code 0 is among the
    // characters.
    GrDrawString(text.data(), length, 3, 5, &opt);
    for (int i = 0; i < length; ++i)
      ASSERT_EQ(grab(3 + 8 * i, 5, 3 + 8 * i + 7, 6), texttest::everyBytePicture(static_cast<uint8_t>(text[i]), kFg, kBg))
          << length << " codes, cell " << i;
  }
}

// Three glyphs of 3x4 at 2x3 fill 18 by 12 pixels, hence the 17 and 11 added for the last column
// and row.
TEST_F(DrawText, MagnifiedGlyphPixelsBecomeBlocks) {
  opt.xmag = 2, opt.ymag = 3;
  GrDrawString("CAB", 3, 30, 40, &opt);
  EXPECT_EQ(grab(30, 40, 30 + 17, 40 + 11), abcPicture("CAB", kFg, kBg, 2, 3));
  EXPECT_EQ(paintedBounds(), (Bounds{30, 40, 47, 51}));
}

// Every direction draws the direction-0 picture turned: 2 upside down in the same
// box, 1 a quarter turn clockwise, 3 a quarter turn the other way.
TEST_F(DrawText, DirectionsTurnTheSamePicture) {
  struct Case {
    int xmag, ymag;
    int8_t direct;
  } cases[] = {{1, 1, 1}, {1, 1, 2}, {1, 1, 3}, {2, 3, 1}, {2, 3, 2}, {2, 3, 3}};
  // The upright picture comes from the painter itself, so this test shows only that the directions
  // agree; the tests above check direction 0 against the glyph art.
  for (const Case& c : cases) {
    opt.xmag = c.xmag, opt.ymag = c.ymag;
    int w = 9 * c.xmag, h = 4 * c.ymag;
    enterMode();
    opt.direct = 0;
    GrDrawString("ABC", 3, 50, 60, &opt);
    Picture upright = grab(50, 60, 50 + w - 1, 60 + h - 1);
    enterMode();
    opt.direct = c.direct;
    GrDrawString("ABC", 3, 50, 60, &opt);
    bool across = c.direct != 2;
    // A quarter turn swaps the sides: 18x12 at magnification 2x3 becomes 12x18. The box keeps its
    // top left corner at the given position in each direction.
    int bw = across ? h : w, bh = across ? w : h;
    SCOPED_TRACE(testing::Message() << "direction " << int{c.direct} << " mag " << c.xmag << "x" << c.ymag);
    EXPECT_EQ(paintedBounds(), (Bounds{50, 60, 50 + bw - 1, 60 + bh - 1}));
    Picture turned = grab(50, 60, 50 + bw - 1, 60 + bh - 1);
    Picture want = c.direct == 1 ? texttest::rotateCW(upright)
                   : c.direct == 2 ? texttest::rotate180(upright)
                                   : texttest::rotateCCW(upright);
    EXPECT_EQ(turned, want);
  }
}

TEST_F(DrawText, AlignmentMovesTheBox) {
  // "ABC" is 9 x 4 in directions 0 and 2, 4 x 9 in 1 and 3; the font's baseline is 3.
  struct Case {
    // Alignment 1 centres and 2 puts the last pixel on the position: for width 9 the box starts at
    // 100 - 4 = 96 or 100 - 8 = 92. A yalign of 3 puts the baseline there, 100 - 3 = 97, but for
    // text upside down the baseline is the top row, so the box starts at 100. Alignment 9 acts as
    // 0, and direction -1 acts as direction 0.
    int8_t direct, xalign, yalign;
    Bounds box;
  } cases[] = {
      {0, 0, 0, {100, 100, 108, 103}}, {0, 1, 0, {96, 100, 104, 103}},  {0, 2, 0, {92, 100, 100, 103}},
      {0, 0, 1, {100, 98, 108, 101}},  {0, 0, 2, {100, 97, 108, 100}},  {0, 0, 3, {100, 97, 108, 100}},
      {0, 9, 9, {100, 100, 108, 103}}, {2, 1, 0, {96, 100, 104, 103}},  {2, 2, 2, {92, 97, 100, 100}},
      {2, 0, 3, {100, 100, 108, 103}}, {1, 1, 1, {98, 96, 101, 104}},   {1, 2, 2, {97, 92, 100, 100}},
      {3, 1, 0, {98, 100, 101, 108}},  {3, 0, 3, {100, 100, 103, 108}}, {-1, 2, 0, {92, 100, 100, 103}},
  };
  for (const Case& c : cases) {
    enterMode();
    opt.direct = c.direct, opt.xalign = c.xalign, opt.yalign = c.yalign;
    GrDrawString("ABC", 3, 100, 100, &opt);
    EXPECT_EQ(paintedBounds(), c.box) << "direction " << int{c.direct} << " align " << int{c.xalign} << ","
                                      << int{c.yalign};
  }
}

// What each colour combination does to a screen that already shows colour 5.
TEST_F(DrawText, WriteOperationsOfTheColours) {
  struct Case {
    const char* what;
    int fg, bg;
    // Worked out against the 5 already on the screen: xor with 3 gives 6, or with 8 gives 13, or
    // with 2 gives 7, and and with 4 gives 4.
    int set, clear;  // expected pixel for set and clear glyph bits
  } cases[] = {
      {"plain", kFg, kBg, kFg, kBg},
      {"transparent background", kFg, ColorNone, kFg, 5},
      {"xor foreground", GrXOR | 3, kBg, 5 ^ 3, kBg},
      {"xor foreground, transparent", GrXOR | 3, ColorNone, 5 ^ 3, 5},
      {"xor background", kFg, GrXOR | 3, kFg, 5 ^ 3},
      {"or both", GrOR | 8, GrOR | 2, 5 | 8, 5 | 2},
      {"and foreground", GrAND | 4, kBg, 5 & 4, kBg},
  };
  for (const Case& c : cases) {
    enterMode(5);
    opt.fgcolor = c.fg, opt.bgcolor = c.bg;
    GrDrawString("BCA", 3, 7, 9, &opt);
    Picture want = abcPicture("BCA", c.set, c.clear);
    EXPECT_EQ(grab(7, 9, 15, 12), want) << c.what;
    // The box covers 9 * 4 = 36 pixels. With a transparent background, those under clear bits
    // still show 5, so they are added back to the count expected for the whole screen.
    auto unchangedInside = std::count(want.px.begin(), want.px.end(), 5);
    EXPECT_EQ(texttest::countPixels(5), GrScreenX() * GrScreenY() - 36 + unchangedInside)
        << c.what << ": nothing outside the box";
  }
}

TEST_F(DrawText, UnderlineFillsTheBottomRowsOfEveryCell) {
  opt.fgcolor = kFg | GR_UNDERLINE_TEXT;
  GrDrawString("AB", 2, 0, 0, &opt);
  Picture want = abcPicture("AB", kFg, kBg);
  // Row 3 is the last of the four, and the two cells are 6 pixels wide together.
  for (int x = 0; x < 6; ++x) want.px[static_cast<size_t>(3 * 6 + x)] = kFg;
  EXPECT_EQ(grab(0, 0, 5, 3), want);

  // Two underline rows this time, drawn with xor. Where glyph and underline overlap, the pixel
  // must change once, 5 ^ 3 = 6; painting the two one after the other would turn it back to 5.
  HandFont thick{'A', true, 4, texttest::abcGlyphs(), 3, 2};
  TextOption o = optionFor(thick.get(), GrXOR | 3 | GR_UNDERLINE_TEXT, ColorNone);
  enterMode(5);
  GrDrawString("C", 1, 0, 0, &o);
  Picture thickWant = abcPicture("C", 5 ^ 3, 5);
  for (int x = 0; x < 3; ++x)
    thickWant.px[static_cast<size_t>(2 * 3 + x)] = thickWant.px[static_cast<size_t>(3 * 3 + x)] = 5 ^ 3;
  EXPECT_EQ(grab(0, 0, 2, 3), thickWant);
  // Glyph 2 is 'C', each glyph has one byte a row, and the last row of its art has only the
  // leftmost pixel set.
  EXPECT_EQ(thick.get()->bitmap[2 * 4 + 3], 0x80) << "the font's own glyph is never changed";
}

TEST_F(DrawText, CodesOutsideTheFont) {
  // Fixed width: a blank cell of background, later characters keep their places.
  GrDrawString("A?C", 3, 0, 0, &opt);
  // Any glyph will do in the middle, because the loop below overwrites that cell with background.
  Picture want = abcPicture("AAC", kFg, kBg);
  for (int y = 0; y < 4; ++y)
    for (int x = 3; x < 6; ++x) want.px[static_cast<size_t>(y * 9 + x)] = kBg;
  EXPECT_EQ(grab(0, 0, 8, 3), want);

  // Proportional: skipped, no space, no background; nothing at all when none is in range.
  HandFont prop{'A', false, 2, {{"#.", ".#"}, {"#####", "....#"}}};
  TextOption p = optionFor(prop.get(), kFg, kBg);
  enterMode();
  GrDrawString("AzzB", 4, 0, 0, &p);
  // Widths 2 and 5 give 7 columns: 'B' starts in column 2, straight after 'A', as if the two
  // unknown codes were not there.
  EXPECT_EQ(grab(0, 0, 6, 1), (Picture{7, 2, {1, 2, 1, 1, 1, 1, 1, 2, 1, 2, 2, 2, 2, 1}}));
  EXPECT_EQ(paintedBounds(), (Bounds{0, 0, 6, 1}));
  enterMode();
  GrDrawString("xyz", 3, 0, 0, &p);
  EXPECT_EQ(paintedBounds(), Bounds{});
}

// Proportional glyphs of widths 2, 5 and 1 ('A', 'B', 'C'), two rows high.
const std::vector<std::vector<std::string>>& propGlyphs() {
  static const std::vector<std::vector<std::string>> g = {{"#.", ".#"}, {"#####", "....#"}, {"#", "#"}};
  return g;
}

// The picture of `text` in that font, direction 0, each glyph right after the one
// before it; the last `underline` rows solid foreground.
Picture propPicture(const std::string& text, int fg, int bg, int xmag, int ymag, int underline) {
  // Each glyph's rows are appended to the two text rows, so every glyph starts where the widths
  // before it end; the magnification comes in only when the pixels are read out.
  std::vector<std::string> rows(2);
  for (char c : text)
    for (int y = 0; y < 2; ++y)
      rows[static_cast<size_t>(y)] += propGlyphs()[static_cast<size_t>(c - 'A')][static_cast<size_t>(y)];
  Picture p{static_cast<int>(rows[0].size()) * xmag, 2 * ymag, {}};
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x)
      p.px.push_back(
          y / ymag >= 2 - underline || rows[static_cast<size_t>(y / ymag)][static_cast<size_t>(x / xmag)] == '#' ? fg
                                                                                                                 : bg);
  return p;
}

// Every way through the string painter places each proportional glyph by the
// widths of the glyphs before it.
TEST_F(DrawText, ProportionalGlyphsFollowEachOtherByTheirOwnWidths) {
  HandFont prop{'A', false, 2, propGlyphs(), 1, 1};
  const TextColorTable fg[] = {1, kFg};  // a count, then the colours
  const TextColorTable bg[] = {1, kBg};
  const struct {
    const char* path;
    int xmag, ymag;
    int8_t direct;
    bool underline, attributes, clipped;
  } cases[] = {
      {"straight to the glyph painter", 1, 1, 0, false, false, false},
      {"magnified", 2, 3, 0, false, false, false},
      {"underlined", 1, 1, 0, true, false, false},
      {"attribute text", 1, 1, 0, false, true, false},
      {"cut by the clip box", 1, 1, 0, false, false, true},
      {"upside down", 1, 1, GR_TEXT_LEFT, false, false, false},
      {"a quarter turn", 1, 1, GR_TEXT_DOWN, false, false, false},
  };
  // The widths 5, 2, 1, 2 and 5 add up to 15. Unequal neighbours make a glyph placed by a wrong
  // width show up in the picture.
  const std::string text = "BACAB";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    enterMode();
    TextOption o = optionFor(prop.get(), kFg | (c.underline ? GR_UNDERLINE_TEXT : 0), kBg);
    o.xmag = c.xmag, o.ymag = c.ymag, o.direct = c.direct;
    std::string cells = text;
    if (c.attributes) {
      cells.clear();
      // Each character is followed by attribute 0, which selects the first colour of both tables
      // and no underline, so the expected picture is the same as for byte text.
      for (char ch : text) cells += std::string{ch, '\0'};
      o.chrtype = GR_ATTR_TEXT, o.fgtable = fg, o.bgtable = bg;
    }
    Picture want = propPicture(text, kFg, kBg, c.xmag, c.ymag, c.underline ? 1 : 0);
    if (c.direct == GR_TEXT_LEFT) want = texttest::rotate180(want);
    if (c.direct == GR_TEXT_DOWN) want = texttest::rotateCW(want);
    // The clip box leaves out the last column: the cut glyph takes the other path.
    if (c.clipped) GrSetClipBox(0, 0, 20 + want.w - 2, GrMaxY());
    // The length counts characters, so it is that of text even when cells holds two bytes for
    // each.
    GrDrawString(cells.data(), static_cast<int>(text.size()), 20, 30, &o);
    GrResetClipBox();
    // The clipped column keeps the 0 of the fresh screen.
    if (c.clipped)
      for (int y = 0; y < want.h; ++y) want.px[static_cast<size_t>(y * want.w + want.w - 1)] = 0;
    EXPECT_EQ(grab(20, 30, 20 + want.w - 1, 30 + want.h - 1), want);
    EXPECT_EQ(paintedBounds(), (Bounds{20, 30, 20 + want.w - (c.clipped ? 2 : 1), 30 + want.h - 1}));
  }
}

TEST_F(DrawText, NothingToDraw) {
  struct Case {
    const char* what;
    int length, xmag, ymag;
  } cases[] = {{"length 0", 0, 1, 1}, {"negative length", -3, 1, 1}, {"xmag 0", 3, 0, 1}, {"ymag -1", 3, 1, -1}};
  for (const Case& c : cases) {
    enterMode();
    opt.xmag = c.xmag, opt.ymag = c.ymag;
    GrDrawString("ABC", c.length, 10, 10, &opt);
    EXPECT_EQ(paintedBounds(), Bounds{}) << c.what;
  }
  // The loop above ends with ymag -1, which alone would stop the next calls; valid factors leave
  // the null pointer as the only reason to draw nothing.
  opt.xmag = opt.ymag = 1;
  GrDrawString(nullptr, 3, 10, 10, &opt);
  GrDrawString("ABC", 3, 10, 10, nullptr);
  EXPECT_EQ(paintedBounds(), Bounds{});
}

// A clipped drawing shows exactly the unclipped picture inside the clip box, the
// straddling cells up to its edge, and nothing outside.
TEST_F(DrawText, ClippedAtEveryEdge) {
  // At magnification 1 the characters start at 100, 103 and 106, so the left clip at 104 cuts
  // through 'B' and the right clip at 106 leaves one column of 'C'.
  struct Clip {
    const char* edge;
    int x1, y1, x2, y2;
  } clips[] = {
      {"left", 104, 0, 639, 479},  {"right", 0, 0, 106, 479}, {"top", 0, 102, 639, 479},
      {"bottom", 0, 0, 639, 101},  {"all four", 103, 101, 110, 106}, {"outside", 300, 300, 310, 310},
  };
  for (int direct = 0; direct < 4; ++direct) {
    for (int mag : {1, 2}) {
      opt.direct = static_cast<int8_t>(direct), opt.xmag = opt.ymag = mag;
      enterMode();
      GrDrawString("ABC", 3, 100, 100, &opt);
      // The area from 0 to 200 holds the string at every direction and magnification with a wide
      // margin, so stray pixels near the box are caught too.
      Picture full = grab(0, 0, 200, 200);
      for (const Clip& c : clips) {
        enterMode();
        GrSetClipBox(c.x1, c.y1, c.x2, c.y2);
        GrDrawString("ABC", 3, 100, 100, &opt);
        GrResetClipBox();
        Picture got = grab(0, 0, 200, 200);
        for (int y = 0; y <= 200; ++y)
          for (int x = 0; x <= 200; ++x) {
            bool in = x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2;
            ASSERT_EQ(got.at(x, y), in ? full.at(x, y) : 0)
                << c.edge << " clip, direction " << direct << " mag " << mag << ", pixel " << x << "," << y;
          }
      }
    }
  }
}

TEST_F(DrawText, RunsOffTheScreenEdge) {
  // With the right edge at 639 this is 635: 'A' fits, 'B' would cover 638 to 640 and loses its
  // last column, and 'C' lies wholly outside. Five columns are left to compare.
  int x0 = GrMaxX() - 4;  // the second character straddles the edge
  GrDrawString("ABC", 3, x0, 10, &opt);
  Picture full = abcPicture("ABC", kFg, kBg);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(GrPixel(x0 + x, 10 + y), full.at(x, y)) << x << "," << y;
  EXPECT_EQ(paintedBounds(), (Bounds{x0, 10, GrMaxX(), 13}));

  enterMode();
  opt.direct = GR_TEXT_LEFT;
  GrDrawString("ABC", 3, -4, 10, &opt);  // box -4..4; the first character lands at the right
  // Columns -4 to -1 are off the screen, so screen column 0 shows column 4 of the turned picture.
  Picture turned = texttest::rotate180(full);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(GrPixel(x, 10 + y), turned.at(x + 4, y)) << x << "," << y;
}

TEST_F(DrawText, WordTextReadsSixteenBitCodes) {
  // The codes start above 255, so a reader that took only one byte of each character would find
  // none of them in the font.
  HandFont high{0x141, true, 4, texttest::abcGlyphs(), 3, 1};  // 'A' 'B' 'C' at 0x141 to 0x143
  TextOption o = optionFor(high.get(), kFg, kBg);
  o.chrtype = GR_WORD_TEXT;
  const uint8_t text[] = {0x41, 0x01, 0x43, 0x01, 0x42, 0x00, 0x42, 0x01};  // 0x141 0x143 0x42 0x142
  GrDrawString(text, 4, 0, 0, &o);
  // The third letter only holds the place of the cell that is blanked below, as for a fixed font's
  // unknown code.
  Picture want = abcPicture("ACBB", kFg, kBg);
  for (int y = 0; y < 4; ++y)
    for (int x = 6; x < 9; ++x) want.px[static_cast<size_t>(y * 12 + x)] = kBg;  // 0x42 is not in the font
  EXPECT_EQ(grab(0, 0, 11, 3), want);
  EXPECT_EQ(GrStringWidth(text, 4, &o), 12) << "four characters, not eight bytes";
}

// Attribute text: low nibble the foreground index, bits 4-6 the background index,
// bit 7 underline; an index past the table's end takes its last colour.
TEST_F(DrawText, AttributeTextTakesColoursFromItsTables) {
  // As in the other tables, the first number is the count, so index 0 is colour 1 and index 1 is
  // colour 3.
  const TextColorTable fg[] = {2, 1, 3};
  const TextColorTable bg[] = {2, 4, 6};
  opt.chrtype = GR_ATTR_TEXT;
  opt.fgtable = fg, opt.bgtable = bg;
  opt.fgcolor = opt.bgcolor = 9;  // not used for attribute text
  // 0x11 picks index 1 in both tables, giving colours 3 and 6. 0x7F asks for 15 and 7, past the
  // end of both. 0x80 has both indexes 0 and only the underline bit set.
  const uint8_t cells[] = {'A', 0x00, 'B', 0x11, 'C', 0x7F, 'A', 0x80};
  GrDrawString(cells, 4, 0, 0, &opt);
  EXPECT_EQ(grab(0, 0, 2, 3), abcPicture("A", 1, 4));
  EXPECT_EQ(grab(3, 0, 5, 3), abcPicture("B", 3, 6));
  EXPECT_EQ(grab(6, 0, 8, 3), abcPicture("C", 3, 6)) << "indexes 15 and 7 take the last colours";
  Picture under = abcPicture("A", 1, 4);
  for (int x = 0; x < 3; ++x) under.px[static_cast<size_t>(9 + x)] = 1;
  EXPECT_EQ(grab(9, 0, 11, 3), under);
}

// A missing table, or one that holds no colour, paints nothing for its colour.
TEST_F(DrawText, AttributeTextWithoutAColourTable) {
  const TextColorTable fg[] = {1, 1};
  const TextColorTable empty[] = {0, 7};
  // A count below zero is taken like a count of zero. The 7 stored after it must not appear on the
  // screen.
  const TextColorTable negative[] = {-5, 7};
  struct Case {
    const char* what;
    const TextColorTable *fg, *bg;
    int set, clear;
  } cases[] = {
      {"no background table", fg, nullptr, 1, 5},
      {"no foreground table", nullptr, fg, 5, 1},
      {"empty background table", fg, empty, 1, 5},
      {"negative count", negative, fg, 5, 1},
  };
  opt.chrtype = GR_ATTR_TEXT;
  for (const Case& c : cases) {
    // Starting from colour 5 makes an unpainted pixel distinct from one painted in colour 1.
    enterMode(5);
    opt.fgtable = c.fg, opt.bgtable = c.bg;
    const uint8_t cells[] = {'B', 0x00};
    GrDrawString(cells, 1, 0, 0, &opt);
    EXPECT_EQ(grab(0, 0, 2, 3), abcPicture("B", c.set, c.clear)) << c.what;
  }
}

// Five characters of 8x14 cover columns 0 to 39 and rows 0 to 13.
TEST_F(DrawText, DefaultFontStandsInForNone) {
  TextOption none = optionFor(nullptr, kFg, kBg);
  GrDrawString("Hello", 5, 0, 0, &none);
  Picture viaNull = grab(0, 0, 39, 13);
  EXPECT_EQ(paintedBounds(), (Bounds{0, 0, 39, 13}));
  enterMode();
  TextOption builtin = optionFor(GrLoadBIOSFont("@:pc8x14.fnt"), kFg, kBg);
  GrDrawString("Hello", 5, 0, 0, &builtin);
  EXPECT_EQ(grab(0, 0, 39, 13), viaNull);
  // Two blank pictures would also compare equal, so the text has to have left a fair number of
  // foreground pixels.
  EXPECT_GT(texttest::countPixels(kFg), 20);
  EXPECT_EQ(_GrDefaultFont, builtin.font);
}

TEST_F(DrawText, TextXYUsesOnlyItsOwnColours) {
  GrTextXY(5, 5, "Hi!", 3, 4);
  Picture first = grab(5, 5, 5 + 23, 5 + 13);
  enterMode();
  TextOption o = optionFor(nullptr, 3, 4);
  GrDrawString("Hi!", 3, 5, 5, &o);
  EXPECT_EQ(grab(5, 5, 28, 18), first);
  // Drawn over the first text without clearing the screen: the glyph pixels go from 3 to 6 and the
  // background keeps the 4 of the earlier call.
  GrTextXY(5, 5, "Hi!", 6, ColorNone);
  for (int i = 0; i < first.w * first.h; ++i) {
    int want = first.px[static_cast<size_t>(i)] == 3 ? 6 : 4;
    ASSERT_EQ(GrPixel(5 + i % first.w, 5 + i / first.w), want) << i;
  }
}

TEST_F(DrawText, GrDrawCharHoldsOneCellOfTheCharacterType) {
  GrDrawChar('B' | 0x100, 0, 0, &opt);  // byte text keeps the low byte
  EXPECT_EQ(grab(0, 0, 2, 3), abcPicture("B", kFg, kBg));
  enterMode();
  const TextColorTable fg[] = {1, 3}, bg[] = {1, 6};
  opt.chrtype = GR_ATTR_TEXT, opt.fgtable = fg, opt.bgtable = bg;
  // The high byte becomes the attribute: 0x80 is an underline with both indexes 0, so the colours
  // are 3 and 6.
  GrDrawChar('C' | 0x8000, 0, 0, &opt);
  Picture want = abcPicture("C", 3, 6);
  for (int x = 0; x < 3; ++x) want.px[static_cast<size_t>(9 + x)] = 3;
  EXPECT_EQ(grab(0, 0, 2, 3), want);
}

TEST(TextSize, ExtentsByDirectionAndFont) {
  HandFont abc{'A', true, 4, texttest::abcGlyphs(), 3, 1};
  HandFont prop{'A', false, 2, {{"#."}, {"#####"}}};
  struct Case {
    Font* font;
    int8_t direct;
    int xmag, ymag;
    const char* text;
    // The signs show where the text runs from its start. "ABC" at 2x3 is 18 long and 12 high:
    // direction 1 gives -12 and 18, direction 3 gives 12 and -18. A direction of 7 measures as
    // direction 0, and a width too large for an int fails like a factor of 0. In "ABzA" the
    // unknown 'z' adds nothing: (2 + 5 + 2) * 3 = 27.
    int ok, x, y;
  } cases[] = {
      {abc.get(), 0, 1, 1, "ABC", 1, 9, 4},     {abc.get(), 1, 2, 3, "ABC", 1, -12, 18},
      {abc.get(), 2, 2, 3, "ABC", 1, -18, -12}, {abc.get(), 3, 2, 3, "ABC", 1, 12, -18},
      {abc.get(), 7, 1, 1, "A", 1, 3, 4},       {abc.get(), 0, 1, 1, "A?", 1, 6, 4},
      {prop.get(), 0, 3, 1, "ABzA", 1, 27, 2},  {prop.get(), 0, 1, 1, "zz", 1, 0, 2},
      {abc.get(), 0, 0, 1, "ABC", 0, 0, 0},     {abc.get(), 0, 1, 0, "ABC", 0, 0, 0},
      {abc.get(), 0, 0x7fffffff, 1, "ABC", 0, 0, 0},
  };
  for (const Case& c : cases) {
    TextOption o = optionFor(c.font, 1, 0);
    o.direct = c.direct, o.xmag = c.xmag, o.ymag = c.ymag;
    // Neither value is a possible result here, so the failing cases also show that both sizes are
    // set to 0.
    int x = -99, y = -99;
    int len = static_cast<int>(std::strlen(c.text));
    EXPECT_EQ(_GrGetTextSize(c.text, len, &x, &y, &o), c.ok) << c.text << " direction " << int{c.direct};
    EXPECT_EQ(x, c.x) << c.text << " direction " << int{c.direct} << " mag " << c.xmag;
    EXPECT_EQ(y, c.y) << c.text << " direction " << int{c.direct} << " mag " << c.xmag;
    // The string calls give plain lengths, and 0 where the measuring failed.
    EXPECT_EQ(GrStringWidth(c.text, len, &o), std::abs(c.x));
    EXPECT_EQ(GrStringHeight(c.text, len, &o), std::abs(c.y));
  }
}

TEST(TextSize, FontAndCharacterSizes) {
  HandFont abc{'A', true, 4, texttest::abcGlyphs(), 3, 1};
  TextOption o = optionFor(abc.get(), 1, 0);
  o.xmag = 2, o.ymag = 3;
  EXPECT_EQ(GrFontWidth(&o), 6);
  EXPECT_EQ(GrFontHeight(&o), 12);
  // For text running up, width and height change places for the font and for single characters
  // alike.
  o.direct = GR_TEXT_UP;
  EXPECT_EQ(GrFontWidth(&o), 12);
  EXPECT_EQ(GrFontHeight(&o), 6);
  EXPECT_EQ(GrCharWidth('A', &o), 12);
  EXPECT_EQ(GrCharHeight('A', &o), 6);
  o.xmag = 0;
  EXPECT_EQ(GrFontWidth(&o), 0);
  EXPECT_EQ(GrCharHeight('A', &o), 0);

  // The font begins at 0x100, so byte text, which cuts 0x101 down to 1, asks for a code below its
  // range and gets width 0.
  HandFont prop{0x100, false, 2, {{"#."}, {"#####"}}};
  TextOption p = optionFor(prop.get(), 1, 0);
  EXPECT_EQ(GrCharWidth(0x101, &p), 0) << "byte text reads only the low byte";
  p.chrtype = GR_WORD_TEXT;
  EXPECT_EQ(GrCharWidth(0x101, &p), 5);
  EXPECT_EQ(GrFontWidth(&p), 5) << "the nominal width";
  EXPECT_EQ(GrFontWidth(nullptr), 0);
  EXPECT_EQ(GrStringWidth("A", 1, nullptr), 0);

  // Without a font, the measuring calls use the built-in 8x14 one, as drawing does.
  TextOption def = optionFor(nullptr, 1, 0);
  EXPECT_EQ(GrFontWidth(&def), 8);
  EXPECT_EQ(GrFontHeight(&def), 14);
}

}  // namespace

namespace {

// The same text on frames of 4, 8 and 16 bits a pixel, through each painting path.
TEST(DrawTextModes, SamePictureInEveryFrameDepth) {
  HandFont abc{'A', true, 4, texttest::abcGlyphs(), 3, 1};
  for (int mode : {5, 6, 9}) {
    // The last argument 0 keeps a driver that the environment already names.
    setenv("BEVEL_DRIVER", "memory", 0);
    GrSetMode(mode);
    GrClearScreen(0);
    TextOption o = optionFor(abc.get(), kFg, kBg);
    GrDrawString("ABC", 3, 10, 10, &o);
    EXPECT_EQ(grab(10, 10, 18, 13), abcPicture("ABC", kFg, kBg)) << "mode " << mode;
    // On a screen cleared to 0, xor with 3 leaves 3, and clear bits stay 0 as the background is
    // not painted, so the picture is the same in all depths.
    o.fgcolor = GrXOR | 3;
    o.bgcolor = ColorNone;
    GrDrawString("CAB", 3, 10, 20, &o);
    EXPECT_EQ(grab(10, 20, 18, 23), abcPicture("CAB", 3, 0)) << "mode " << mode << ", xor";
    // The option is rebuilt to drop the xor colours before the turned case, whose 3x4 glyph covers
    // 4 by 3 pixels.
    o = optionFor(abc.get(), kFg, kBg);
    o.direct = GR_TEXT_DOWN;
    GrDrawString("B", 1, 30, 10, &o);
    EXPECT_EQ(grab(30, 10, 33, 12), texttest::rotateCW(abcPicture("B", kFg, kBg))) << "mode " << mode << ", turned";
  }
}

}  // namespace
