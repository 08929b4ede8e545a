// The adapter's glyph tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "bevel/kit.h"

namespace {

// Reads the bitmap fonts GrFontServiceTable hands out and checks that glyphs sit at their code
// page positions. The code and the table's height locate a glyph, and its rows are then scanned or
// compared; selectors outside kTables must give null.
struct Table {
  int selector, height;
};
const Table kTables[] = {{3, 8}, {2, 14}, {6, 16}};

// One byte a row with no gap between glyphs: 'A' (65) in the 14-row table starts at byte 65 * 14 =
// 910. The selector must be a known one, since a null table is not caught here.
const uint8_t* glyph(const Table& t, int code) { return GrFontServiceTable(t.selector) + code * t.height; }

bool blank(const Table& t, int code) {
  const uint8_t* g = glyph(t, code);
  return std::all_of(g, g + t.height, [](uint8_t b) { return b == 0; });
}

TEST(FontService, TablesInCodePageOrder) {
  for (const Table& t : kTables) {
    SCOPED_TRACE(testing::Message() << "8x" << t.height);
    // Stops the test on a missing table, before blank() reads through the pointer.
    ASSERT_NE(GrFontServiceTable(t.selector), nullptr);
    EXPECT_TRUE(blank(t, 0)) << "NUL";
    EXPECT_TRUE(blank(t, ' '));
    EXPECT_TRUE(blank(t, 255)) << "no-break space";
    for (int code : {int{'A'}, int{'z'}, int{'0'}, 1, 3, 0x10, 0x9E, 0xB3, 0xC9, 0xE1, 0xEC, 0xF0})
      EXPECT_FALSE(blank(t, code)) << "code " << code;
    const uint8_t* full = glyph(t, 219);
    EXPECT_TRUE(std::all_of(full, full + t.height, [](uint8_t b) { return b == 0xFF; })) << "219 is the full block";
    const uint8_t* upper = glyph(t, 223);  // upper half block
    EXPECT_EQ(upper[0], 0xFF);
    EXPECT_EQ(upper[t.height - 1], 0x00);
    const uint8_t* bar = glyph(t, 0xB3);  // a vertical line through the whole cell
    EXPECT_NE(bar[0], 0);
    EXPECT_NE(bar[t.height - 1], 0);
    // Equal end rows let the line join up when cells are stacked.
    EXPECT_EQ(bar[0], bar[t.height - 1]);
    // Characters that fonts imitate with a neighbour's glyph keep glyphs of their own.
    const std::pair<int, int> distinct[] = {{'A', 'B'}, {0xC9, 0xDA}, {0xCD, 0xC4}, {0xBA, 0xB3}, {0xE0, 0xE1},
                                            {0xE4, 0xE5}, {0xEA, 0xE9}, {0xFC, 0xFD}, {0x10, 0x1A}};
    for (auto [a, b] : distinct) EXPECT_NE(std::memcmp(glyph(t, a), glyph(t, b), t.height), 0) << a << " / " << b;
  }
}

TEST(FontService, UnknownSelectors) {
  for (int s : {-1, 0, 1, 4, 5, 7, 256}) EXPECT_EQ(GrFontServiceTable(s), nullptr) << s;
}

}  // namespace
