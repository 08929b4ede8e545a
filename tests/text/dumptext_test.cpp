/*
 * Draws small grids of text cells with GrDumpTextRegion, GrDumpText and GrDumpChar and compares
 * the screen with pictures computed from the same glyph tables. A test typically points a region
 * at buffers the fixture owns, dumps it, edits the buffer and dumps again. The second dump relies
 * on the backup that the first one filled, so the order of calls matters. Calling enterMode(7)
 * between dumps gives a screen of colour 7, on which a skipped cell shows as solid 7.
 */
#include <climits>
#include <string>
#include <vector>

#include "tests/text/textfixture.h"

namespace {

using texttest::Bounds;
using texttest::enterMode;
using texttest::grab;
using texttest::HandFont;
using texttest::paintedBounds;
using texttest::Picture;

constexpr int kFg = 1, kBg = 2;
constexpr int kCw = 3, kCh = 4;

// Codes 32 to 35: a visible glyph for the space, then three distinct shapes.
const std::vector<std::vector<std::string>>& gridGlyphs() {
  static const std::vector<std::vector<std::string>> g = {
      {"#.#", "...", "#.#", "..."},
      {"#..", "##.", "#.#", "..."},
      {"###", "#..", "##.", "#.."},
      {".#.", "..#", "###", "#.."},
  };
  return g;
}

// The expected cell, row by row. A code outside 32 to 35 has no glyph and gives solid background,
// so 'z' serves as a blank cell, and code 0 with both colours 7 as an untouched one. `underline`
// counts rows from the bottom: with 1, only y = 3 passes y >= 4 - 1.
Picture cellPicture(int code, int fg, int bg, int underline = 0) {
  Picture p{kCw, kCh, {}};
  bool inFont = code >= 32 && code <= 35;
  for (int y = 0; y < kCh; ++y)
    for (int x = 0; x < kCw; ++x) {
      bool set = y >= kCh - underline ||
                 (inFont && gridGlyphs()[static_cast<size_t>(code - 32)][static_cast<size_t>(y)][static_cast<size_t>(x)] == '#');
      p.px.push_back(set ? fg : bg);
    }
  return p;
}

Picture cellAt(int xpos, int ypos, int col, int row) {
  return grab(xpos + col * kCw, ypos + row * kCh, xpos + col * kCw + kCw - 1, ypos + row * kCh + kCh - 1);
}

class DumpText : public ::testing::Test {
 protected:
  void SetUp() override { enterMode(); }

  // A byte grid of `cols` x `rows` at (x, y), its buffer filled from `text` row by row.
  void makeRegion(int cols, int rows, int x, int y, const std::string& text, bool withBackup) {
    lineoffset = cols + 3;  // rows padded, as a caller may keep them
    // One spare row, and three spare bytes at the end of each row, all '!': an access slightly
    // outside the grid still lands inside the vector, where a test can see it.
    buffer.assign(static_cast<size_t>(lineoffset * (rows + 1)), '!');
    // With cols 3 and lineoffset 6, i = 4 goes to row 1, column 1, at index 1 * 6 + 1 = 7.
    for (size_t i = 0; i < text.size(); ++i)
      buffer[static_cast<size_t>(static_cast<int>(i) / cols * lineoffset + static_cast<int>(i) % cols)] =
          static_cast<uint8_t>(text[i]);
    backup.assign(buffer.size(), 0xEE);  // differs from every cell: the first redraw paints all
    // The region holds bare pointers into the vectors, so this must follow both assigns, which may
    // reallocate.
    region = TextRegion{font.get(), buffer.data(), withBackup ? backup.data() : nullptr, x, y, cols, rows,
                        lineoffset, kFg, kBg, GR_BYTE_TEXT, nullptr, nullptr};
  }

  HandFont font{32, true, kCh, gridGlyphs(), 2, 1};
  std::vector<uint8_t> buffer, backup;
  int lineoffset = 0;
  TextRegion region{};
};

TEST_F(DumpText, PaintsEveryCellWithoutABackup) {
  makeRegion(3, 2, 10, 20, " !\"#z!", false);
  GrDumpTextRegion(&region);
  const int codes[] = {' ', '!', '"', '#', 'z', '!'};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(cellAt(10, 20, i % 3, i / 3), cellPicture(codes[i], kFg, kBg)) << "cell " << i;
  EXPECT_EQ(paintedBounds(), (Bounds{10, 20, 18, 27}));
}

TEST_F(DumpText, BackupRepaintsOnlyChangedCells) {
  makeRegion(4, 3, 0, 0, "!\"#  !\"#!!!!", true);
  GrDumpTextRegion(&region);
  EXPECT_EQ(cellAt(0, 0, 3, 0), cellPicture('z', kFg, kBg)) << "with a backup a space is a plain background block";
  EXPECT_EQ(cellAt(0, 0, 2, 0), cellPicture('#', kFg, kBg));
  // Wipes the screen but not the backup, which still says the cells are shown; hence the next dump
  // has nothing to paint.
  enterMode(7);
  GrDumpTextRegion(&region);
  EXPECT_EQ(paintedBounds(7), Bounds{}) << "an unchanged grid paints nothing";

  buffer[static_cast<size_t>(1 * lineoffset + 2)] = '#';
  GrDumpTextRegion(&region);
  EXPECT_EQ(paintedBounds(7), (Bounds{6, 4, 8, 7}));
  EXPECT_EQ(cellAt(0, 0, 2, 1), cellPicture('#', kFg, kBg));
  EXPECT_EQ(backup[static_cast<size_t>(1 * lineoffset + 2)], '#');
}

// Rows wide enough for the word-at-a-time search of changed cells and for more than
// one run of the kit's: runs of changes of every length from every start, on both sides
// of word boundaries, are repainted and stored, and nothing else is.
TEST_F(DumpText, BackupFindsEveryRunOfChanges) {
  constexpr int kCols = 150, kRows = 3;
  std::string text;
  for (int i = 0; i < kCols * kRows; ++i) text += static_cast<char>('!' + i % 3);
  makeRegion(kCols, kRows, 0, 0, text, true);
  GrDumpTextRegion(&region);
  uint32_t seed = 77;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
  for (int round = 0; round < 30; ++round) {
    // Runs may overlap, so they are only marked here; a cell is then stepped once, however many
    // runs cover it.
    std::vector<bool> changed(static_cast<size_t>(kCols * kRows), false);
    for (int runs = 0; runs < 4; ++runs) {  // a few runs: 1 to 140 cells
      const int length = round == 0 && runs == 0 ? kCols : 1 + static_cast<int>(next() % (runs == 0 ? 140 : 12));
      const int at = static_cast<int>(next() % (kCols * kRows));
      for (int i = at; i < std::min(at + length, kCols * kRows); ++i) changed[static_cast<size_t>(i)] = true;
    }
    for (int i = 0; i < kCols * kRows; ++i) {
      uint8_t& cell = buffer[static_cast<size_t>(i / kCols * lineoffset + i % kCols)];
      // Steps '!' to '"' to '#' to 'z' and back to '!', so the new value differs from the one in
      // the backup.
      if (changed[static_cast<size_t>(i)]) cell = cell == 'z' ? '!' : static_cast<uint8_t>(cell + 1 > '#' ? 'z' : cell + 1);
    }
    enterMode(7);
    GrDumpTextRegion(&region);
    for (int i = 0; i < kCols * kRows; ++i) {
      const size_t at = static_cast<size_t>(i / kCols * lineoffset + i % kCols);
      const Picture expected = changed[static_cast<size_t>(i)] ? cellPicture(buffer[at], kFg, kBg) : cellPicture(0, 7, 7);
      ASSERT_EQ(cellAt(0, 0, i % kCols, i / kCols), expected) << "round " << round << ", cell " << i;
      ASSERT_EQ(backup[at], buffer[at]) << "round " << round << ", cell " << i;
    }
  }
}

// A row that changed everywhere goes to the kit whole; one cell left as it was, at
// any place in the row (in a word of the search or in its tail), must not be painted.
TEST_F(DumpText, OneUnchangedCellInAChangedRowStaysUnpainted) {
  // 21 is no multiple of 4 or 8, so a search by words of either size leaves a tail.
  constexpr int kCols = 21;
  const std::string before(kCols, '!');
  // The pass with same = -1 keeps no cell, which covers the row that changed throughout.
  // makeRegion resets the backup on each pass, so passes do not depend on one another.
  for (int same = -1; same < kCols; ++same) {
    makeRegion(kCols, 1, 0, 0, before, true);
    GrDumpTextRegion(&region);
    for (int i = 0; i < kCols; ++i) buffer[static_cast<size_t>(i)] = i == same ? '!' : i % 2 == 0 ? '#' : ' ';
    enterMode(7);
    GrDumpTextRegion(&region);
    for (int i = 0; i < kCols; ++i) {
      const Picture expected = i == same ? cellPicture(0, 7, 7) : cellPicture(i % 2 == 0 ? '#' : 'z', kFg, kBg);
      ASSERT_EQ(cellAt(0, 0, i, 0), expected) << "unchanged cell " << same << ", cell " << i;
      ASSERT_EQ(backup[static_cast<size_t>(i)], buffer[static_cast<size_t>(i)]) << "unchanged cell " << same;
    }
  }
}

// A font of every byte code: with a backup only the space is a blank cell, in rows
// changed everywhere and in places.
TEST_F(DumpText, EveryByteCodeOfAWholeFont) {
  HandFont whole{0, true, 2, texttest::everyByteGlyphs()};
  std::string text;
  for (int i = 0; i < 256; ++i) text += static_cast<char>(i);
  constexpr int kCols = 64;
  makeRegion(kCols, 256 / kCols, 0, 0, text, true);
  region.font = whole.get();
  auto cell = [this](int i) -> uint8_t& { return buffer[static_cast<size_t>(i / kCols * lineoffset + i % kCols)]; };
  // The uniform 0xEE of makeRegion would not do here: the cell with code 0xEE would match it and
  // be skipped. Flipping bit 0 makes the two differ at every index.
  for (size_t i = 0; i < backup.size(); ++i) backup[i] = buffer[i] ^ 1;  // every cell changed
  // The order matters: the first pass stores the full grid in the backup, so the second has only
  // every third cell to paint.
  for (const bool everywhere : {true, false}) {
    if (!everywhere) {
      // 255 - i cannot equal i, as 255 is odd, so each of these cells really changes.
      for (int i = 0; i < 256; i += 3) cell(i) = static_cast<uint8_t>(255 - i);
      enterMode(7);
    }
    GrDumpTextRegion(&region);
    for (int i = 0; i < 256; ++i) {
      const int code = cell(i), x = i % kCols * 8, y = i / kCols * 2;
      const bool painted = everywhere || i % 3 == 0;
      const Picture expected = !painted ? Picture{8, 2, std::vector<int>(16, 7)}
                               : code == ' ' ? Picture{8, 2, std::vector<int>(16, kBg)}
                                             : texttest::everyBytePicture(code, kFg, kBg);
      ASSERT_EQ(grab(x, y, x + 7, y + 1), expected) << (everywhere ? "whole rows" : "changed cells") << ", cell " << i;
    }
  }
}

TEST_F(DumpText, DumpCharStoresAndShowsOneCell) {
  makeRegion(4, 2, 0, 0, "!!!!!!!!", true);
  GrDumpTextRegion(&region);
  enterMode(7);
  GrDumpChar('"', 1, 1, &region);
  EXPECT_EQ(buffer[static_cast<size_t>(lineoffset + 1)], '"');
  EXPECT_EQ(cellAt(0, 0, 1, 1), cellPicture('"', kFg, kBg));
  EXPECT_EQ(paintedBounds(7), (Bounds{3, 4, 5, 7}));

  enterMode(7);
  GrDumpChar('!', 2, 0, &region);  // what the backup says the screen shows
  EXPECT_EQ(paintedBounds(7), Bounds{});

  std::vector<uint8_t> before = buffer;
  // One step past each of the four edges. Column 4 would land in the row padding and row 2 in the
  // spare row, so comparing the whole buffer, not just the grid, shows a stray store.
  for (auto [col, row] : {std::pair{0, 2}, {-1, 0}, {4, 0}, {0, -1}}) {
    GrDumpChar('#', col, row, &region);
    EXPECT_EQ(buffer, before) << "cell " << col << "," << row << " is outside the region";
  }
  EXPECT_EQ(paintedBounds(7), Bounds{});
}

TEST_F(DumpText, BlocksAreCutToTheRegionAndTheClipBox) {
  int maxx = GrMaxX();
  // A block is cut to the 10 x 4 cells, then to whole cells inside the screen and clip box.
  // Columns -2 to 2 leave 0 to 2, x 30 to 38. The clip from 32 to 52 loses the cells at 30 and 51,
  // leaving x 33 to 50. From maxx - 10 three cells fit; a fourth would end at maxx + 1. The clip
  // from 31 to 33 touches two cells and contains neither.
  struct Case {
    const char* what;
    int xpos, col, row, ncols, nrows;
    Bounds clip;  // x2 < 0: the whole screen
    Bounds painted;
  } cases[] = {
      {"negative column", 30, -2, 0, 5, 1, {}, {30, 40, 38, 43}},
      {"past the region", 30, 1, 2, 100, 100, {}, {33, 48, 59, 55}},
      {"negative row", 30, 0, -3, 2, 4, {}, {30, 40, 35, 43}},
      {"column past the width", 30, 10, 0, 1, 1, {}, {}},
      {"row past the height", 30, 0, 4, 1, 1, {}, {}},
      {"no columns left", 30, -5, 0, 5, 1, {}, {}},
      {"count near INT_MIN", 30, -1, 0, INT_MIN, 1, {}, {}},
      {"count near INT_MAX", 30, -5, -7, INT_MAX, INT_MAX, {}, {30, 40, 59, 55}},
      {"right screen edge", maxx - 10, 0, 0, 10, 1, {}, {maxx - 10, 40, maxx - 2, 43}},
      {"clip cuts cells", 30, 0, 0, 10, 4, {32, 41, 52, 54}, {33, 44, 50, 51}},
      {"clip misses", 30, 0, 0, 10, 4, {200, 200, 300, 300}, {}},
      {"clip narrower than a cell", 30, 0, 0, 10, 4, {31, 41, 33, 60}, {}},
  };
  for (const Case& c : cases) {
    enterMode();
    makeRegion(10, 4, c.xpos, 40, std::string(40, '!'), false);
    if (c.clip.x2 >= 0) GrSetClipBox(c.clip.x1, c.clip.y1, c.clip.x2, c.clip.y2);
    // The sum -1 + INT_MIN does not fit an int, so the cut must not depend on a plain col + ncols.
    // With -5 and INT_MAX the block reaches past the last column.
    GrDumpText(c.col, c.row, c.ncols, c.nrows, &region);
    GrResetClipBox();
    EXPECT_EQ(paintedBounds(), c.painted) << c.what;
  }
}

TEST_F(DumpText, ProportionalFontPaintsNothing) {
  HandFont prop{32, false, kCh, {{"#"}, {"##"}}};
  makeRegion(2, 1, 0, 0, "  ", false);
  region.font = prop.get();
  GrDumpTextRegion(&region);
  EXPECT_EQ(paintedBounds(), Bounds{});
}

TEST_F(DumpText, UnderlineCoversEveryCellAlsoSpaces) {
  makeRegion(3, 1, 0, 0, "! z", true);
  region.fgcolor = kFg | GR_UNDERLINE_TEXT;
  GrDumpTextRegion(&region);
  EXPECT_EQ(cellAt(0, 0, 0, 0), cellPicture('!', kFg, kBg, 1));
  EXPECT_EQ(cellAt(0, 0, 1, 0), cellPicture('z', kFg, kBg, 1)) << "the space";
  EXPECT_EQ(cellAt(0, 0, 2, 0), cellPicture('z', kFg, kBg, 1));
}

// 16-bit cells as the region holds them: two bytes each, the low byte first.
std::vector<uint8_t> le_cells(const std::vector<uint16_t>& cells) {
  std::vector<uint8_t> bytes;
  for (uint16_t c : cells) bytes.insert(bytes.end(), {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8)});
  return bytes;
}

// One row of two-byte cells, the character in the low byte and the attribute in the high one.
// Colours come from the tables, so the region's own two are left 0.
class AttrRegion : public DumpText {
 protected:
  void makeAttrRegion(int cols, const std::vector<uint16_t>& cells) {
    words = le_cells(cells);
    wordBackup.assign(words.size(), 0xFF);
    region = TextRegion{font.get(), words.data(), wordBackup.data(), 0, 0, cols, 1, cols * 2, 0, 0, GR_ATTR_TEXT,
                        fgtable, bgtable};
  }
  void setCell(int col, uint16_t cell) {
    words[static_cast<size_t>(2 * col)] = static_cast<uint8_t>(cell & 0xFF);
    words[static_cast<size_t>(2 * col + 1)] = static_cast<uint8_t>(cell >> 8);
  }
  std::vector<uint8_t> words, wordBackup;
  // The first entry is the number of colours after it: foreground index 0 is colour 1, index 2 is
  // colour 5.
  const TextColorTable fgtable[4] = {3, 1, 3, 5};
  const TextColorTable bgtable[3] = {2, 2, 6};
};

TEST_F(AttrRegion, ColoursComeFromEachCellsAttribute) {
  // Attribute 0x11 has foreground index 1, colour 3, and background index 1, colour 6. Attribute
  // 0x7F asks for foreground 15 and background 7, beyond both tables, and gets 5 and 6. Attribute
  // 0x80 is index 0 twice, with the underline bit.
  makeAttrRegion(4, {0x0021, 0x1122, 0x7F23, 0x8021});
  GrDumpTextRegion(&region);
  EXPECT_EQ(cellAt(0, 0, 0, 0), cellPicture('!', 1, 2));
  EXPECT_EQ(cellAt(0, 0, 1, 0), cellPicture('"', 3, 6));
  EXPECT_EQ(cellAt(0, 0, 2, 0), cellPicture('#', 5, 6)) << "indexes past the tables take their last colours";
  EXPECT_EQ(cellAt(0, 0, 3, 0), cellPicture('!', 1, 2, 1)) << "bit 7 underlines";
}

TEST_F(AttrRegion, ChangedAndChangedBackIsPaintedBothTimes) {
  makeAttrRegion(2, {0x0121, 0x0121});
  GrDumpTextRegion(&region);
  setCell(0, 0x0122);
  GrDumpTextRegion(&region);
  EXPECT_EQ(cellAt(0, 0, 0, 0), cellPicture('"', 3, 2));
  // Painted only because the dump before stored 0x0122 in the backup; had that stayed 0x0121, the
  // cell would match and '"' would remain.
  setCell(0, 0x0121);
  GrDumpTextRegion(&region);
  EXPECT_EQ(cellAt(0, 0, 0, 0), cellPicture('!', 3, 2));
  setCell(1, 0x0221);  // same character, another colour
  enterMode(7);
  GrDumpTextRegion(&region);
  EXPECT_EQ(cellAt(0, 0, 1, 0), cellPicture('!', 5, 2));
  EXPECT_EQ(paintedBounds(7), (Bounds{3, 0, 5, 3}));
}

TEST_F(AttrRegion, MissingTablesLeaveTheirColourAlone) {
  makeAttrRegion(1, {0x0023});
  region.bgtable = nullptr;
  enterMode(7);
  GrDumpTextRegion(&region);
  EXPECT_EQ(cellAt(0, 0, 0, 0), cellPicture('#', 1, 7));
}

// Both halves of the byte order: a cell is read low byte first (swapped, the code
// would be one the font lacks, the attribute another colour), and GrDumpChar and
// the backup store it the same way.
TEST_F(AttrRegion, CellsAreTheirLowByteFirst) {
  makeAttrRegion(3, {});
  // Assigning may move the vector's storage, so the region's pointers are set again below; its 3
  // columns and 6-byte rows stay as they were.
  words = {'!', 0x01, 0x01, '!', 0x00, 0x00};
  wordBackup.assign(words.size(), 0xFF);
  region.buffer = words.data(), region.backup = wordBackup.data();
  GrDumpText(0, 0, 2, 1, &region);
  EXPECT_EQ(cellAt(0, 0, 0, 0), cellPicture('!', 3, 2)) << "bytes '!' 0x01: character '!', attribute 1";
  EXPECT_EQ(cellAt(0, 0, 1, 0), cellPicture(0x01, 3, 6)) << "bytes 0x01 '!': character 1, attribute 0x21";
  EXPECT_EQ(wordBackup, (std::vector<uint8_t>{'!', 0x01, 0x01, '!', 0xFF, 0xFF})) << "the backup as the buffer";

  region.chrtype = GR_WORD_TEXT, region.fgcolor = kFg, region.bgcolor = kBg;
  // Cut to one byte, 0x0123 would be drawn as '#'. The next call changes just the high byte and
  // does show '#'.
  GrDumpChar(0x0123, 2, 0, &region);
  EXPECT_EQ(words[4], 0x23);
  EXPECT_EQ(words[5], 0x01);
  EXPECT_EQ(cellAt(0, 0, 2, 0), cellPicture(0x123, kFg, kBg)) << "code 0x123, which the font lacks";
  GrDumpChar(0x0023, 2, 0, &region);
  EXPECT_EQ(cellAt(0, 0, 2, 0), cellPicture('#', kFg, kBg));
  EXPECT_EQ(wordBackup[4], 0x23);
  EXPECT_EQ(wordBackup[5], 0x00);
}

TEST_F(DumpText, WordCellsAndTheDefaultFont) {
  std::vector<uint8_t> cells = le_cells({0x0022, 0x0122, 'A'});
  region = TextRegion{font.get(), cells.data(), nullptr, 0, 0, 3, 1, 6, kFg, kBg, GR_WORD_TEXT, nullptr, nullptr};
  GrDumpTextRegion(&region);
  EXPECT_EQ(cellAt(0, 0, 0, 0), cellPicture('"', kFg, kBg));
  EXPECT_EQ(cellAt(0, 0, 1, 0), cellPicture('z', kFg, kBg)) << "0x122 is a code of its own, outside the font";

  enterMode();
  region.font = nullptr;
  GrDumpTextRegion(&region);
  EXPECT_EQ(paintedBounds(), (Bounds{0, 0, 23, 13})) << "three 8 x 14 cells of the default font";
}

}  // namespace
