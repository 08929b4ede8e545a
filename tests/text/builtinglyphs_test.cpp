// The glyphs of the built-in fonts: letters and digits stand on each font's
// baseline, and the box-drawing characters join pixel for pixel in every size.
#include <gtest/gtest.h>

#include <string>

#include "bevel/detail/text.h"

namespace {

struct Builtin {
  const char* name;
  int height;
};
constexpr Builtin kBuiltins[] = {{"@:pc8x8.fnt", 8}, {"@:pc8x14.fnt", 14}, {"@:pc8x16.fnt", 16}};

const Font* builtin(const char* name) {
  GrSetAdapterType(0);  // the class that offers all three
  return GrLoadBIOSFont(name);
}

const uint8_t* glyph(const Font* f, int code) { return f->bitmap + code * f->glyphsize; }

int last_inked_row(const Font* f, int code) {
  for (int y = f->height - 1; y >= 0; --y)
    if (glyph(f, code)[y] != 0) return y;
  return -1;
}

// Q's tail is the one capital that reaches below the baseline.
TEST(BuiltinGlyphs, CapitalsAndDigitsEndOnTheBaseline) {
  for (const Builtin& b : kBuiltins) {
    const Font* f = builtin(b.name);
    ASSERT_NE(f, nullptr) << b.name;
    std::string codes = "ABCDEFGHIJKLMNOPRSTUVWXYZ0123456789";
    for (char c : codes)
      EXPECT_EQ(last_inked_row(f, static_cast<unsigned char>(c)), f->baseline) << b.name << " '" << c << "'";
    EXPECT_GT(last_inked_row(f, 'Q'), f->baseline) << b.name;
    EXPECT_GT(last_inked_row(f, 'g'), f->baseline) << b.name << ": descenders stay below it";
  }
}

// What each box-drawing character of code page 437 draws towards each edge.
enum Line { None, Single, Double };
struct Box {
  int code;
  Line up, down, left, right;
};
constexpr Box kBoxes[] = {
    {0xB3, Single, Single, None, None},     {0xB4, Single, Single, Single, None},
    {0xB5, Single, Single, Double, None},   {0xB6, Double, Double, Single, None},
    {0xB7, None, Double, Single, None},     {0xB8, None, Single, Double, None},
    {0xB9, Double, Double, Double, None},   {0xBA, Double, Double, None, None},
    {0xBB, None, Double, Double, None},     {0xBC, Double, None, Double, None},
    {0xBD, Double, None, Single, None},     {0xBE, Single, None, Double, None},
    {0xBF, None, Single, Single, None},     {0xC0, Single, None, None, Single},
    {0xC1, Single, None, Single, Single},   {0xC2, None, Single, Single, Single},
    {0xC3, Single, Single, None, Single},   {0xC4, None, None, Single, Single},
    {0xC5, Single, Single, Single, Single}, {0xC6, Single, Single, None, Double},
    {0xC7, Double, Double, None, Single},   {0xC8, Double, None, None, Double},
    {0xC9, None, Double, None, Double},     {0xCA, Double, None, Double, Double},
    {0xCB, None, Double, Double, Double},   {0xCC, Double, Double, None, Double},
    {0xCD, None, None, Double, Double},     {0xCE, Double, Double, Double, Double},
    {0xCF, Single, None, Double, Double},   {0xD0, Double, None, Single, Single},
    {0xD1, None, Single, Double, Double},   {0xD2, None, Double, Single, Single},
    {0xD3, Double, None, None, Single},     {0xD4, Single, None, None, Double},
    {0xD5, None, Single, None, Double},     {0xD6, None, Double, None, Single},
    {0xD7, Double, Double, Single, Single}, {0xD8, Single, Single, Double, Double},
    {0xD9, Single, None, Single, None},     {0xDA, None, Single, None, Single},
};

uint8_t top_row(const Font* f, int code) { return glyph(f, code)[0]; }
uint8_t bottom_row(const Font* f, int code) { return glyph(f, code)[f->height - 1]; }
// A column as a bit pattern, top row in bit 0.
uint32_t column(const Font* f, int code, int x) {
  uint32_t bits = 0;
  for (int y = 0; y < f->height; ++y) bits |= static_cast<uint32_t>((glyph(f, code)[y] >> (7 - x)) & 1) << y;
  return bits;
}

// Two glyphs side by side or one above the other meet where both draw a line of
// the same kind towards their common edge: there the edge pixels must be the same.
// A glyph draws nothing on an edge it has no line towards, and draws on every edge
// it has one towards.
TEST(BuiltinGlyphs, BoxDrawingCharactersJoinAtEveryEdge) {
  for (const Builtin& b : kBuiltins) {
    const Font* f = builtin(b.name);
    ASSERT_NE(f, nullptr) << b.name;
    for (const Box& g : kBoxes) {
      SCOPED_TRACE(std::string(b.name) + " code " + std::to_string(g.code));
      EXPECT_EQ(top_row(f, g.code) != 0, g.up != None);
      EXPECT_EQ(bottom_row(f, g.code) != 0, g.down != None);
      EXPECT_EQ(column(f, g.code, 0) != 0, g.left != None);
      EXPECT_EQ(column(f, g.code, 7) != 0, g.right != None);
    }
    for (const Box& a : kBoxes)
      for (const Box& c : kBoxes) {
        SCOPED_TRACE(std::string(b.name) + " codes " + std::to_string(a.code) + " and " + std::to_string(c.code));
        if (a.right != None && a.right == c.left) {
          EXPECT_EQ(column(f, a.code, 7), column(f, c.code, 0)) << "side by side";
        }
        if (a.down != None && a.down == c.up) {
          EXPECT_EQ(bottom_row(f, a.code), top_row(f, c.code)) << "one above the other";
        }
      }
  }
}

// The block characters fill the cell to its edges, so bars and shades of them
// stand without gaps.
TEST(BuiltinGlyphs, BlocksReachTheCellEdges) {
  for (const Builtin& b : kBuiltins) {
    const Font* f = builtin(b.name);
    ASSERT_NE(f, nullptr) << b.name;
    EXPECT_EQ(top_row(f, 0xDB), 0xFF) << b.name;
    EXPECT_EQ(bottom_row(f, 0xDB), 0xFF) << b.name;
    EXPECT_EQ(top_row(f, 0xDF), 0xFF) << b.name << " upper half";
    EXPECT_EQ(bottom_row(f, 0xDC), 0xFF) << b.name << " lower half";
    EXPECT_EQ(column(f, 0xDD, 0), (1u << b.height) - 1) << b.name << " left half";
    EXPECT_EQ(column(f, 0xDE, 7), (1u << b.height) - 1) << b.name << " right half";
  }
}

}  // namespace
