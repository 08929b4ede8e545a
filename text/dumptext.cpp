// Text regions: character grids shown cell by cell, repainting only what changed
// when the region keeps a backup of the screen.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/clamp.h"
#include "text/cursorbracket.h"
#include "text/textchars.h"

namespace {

int64_t ceil_div(int64_t a, int64_t b) { return (a + b - 1) / b; }

// The block of cells to paint: first column and row, counts, and the top-left pixel.
struct Block {
  int col, row, ncols, nrows;
  int64_t x, y;
};

// Cuts the block to the region, then drops the rows and columns of cells that are
// not wholly inside the clip box, so the painting loop never tests clipping.
bool fit_block(Block& b, const TextRegion& region, int cw, int ch) {
  if (b.col >= region.width || b.row >= region.height) return false;
  // In 64 bits: a negative start added to a count near INT_MIN would overflow.
  int64_t ncols = b.ncols, nrows = b.nrows;
  if (b.col < 0) ncols += b.col, b.col = 0;
  if (b.row < 0) nrows += b.row, b.row = 0;
  ncols = std::min<int64_t>(ncols, region.width - b.col);
  nrows = std::min<int64_t>(nrows, region.height - b.row);
  if (ncols <= 0 || nrows <= 0) return false;
  b.ncols = static_cast<int>(ncols), b.nrows = static_cast<int>(nrows);

  int cx1, cy1, cx2, cy2;
  GrGetClipBox(&cx1, &cy1, &cx2, &cy2);
  b.x = region.xpos + int64_t{b.col} * cw;
  b.y = region.ypos + int64_t{b.row} * ch;
  int64_t left = b.x < cx1 ? ceil_div(cx1 - b.x, cw) : 0;
  int64_t top = b.y < cy1 ? ceil_div(cy1 - b.y, ch) : 0;
  int64_t right = b.x + int64_t{b.ncols} * cw - 1;
  int64_t bottom = b.y + int64_t{b.nrows} * ch - 1;
  int64_t right_drop = right > cx2 ? ceil_div(right - cx2, cw) : 0;
  int64_t bottom_drop = bottom > cy2 ? ceil_div(bottom - cy2, ch) : 0;
  if (left + right_drop >= b.ncols || top + bottom_drop >= b.nrows) return false;
  b.col += static_cast<int>(left);
  b.row += static_cast<int>(top);
  b.x += left * cw;
  b.y += top * ch;
  b.ncols -= static_cast<int>(left + right_drop);
  b.nrows -= static_cast<int>(top + bottom_drop);
  return true;
}

struct CellPainter {
  // The run buffer is left unset: a single cell (GrDumpChar) must not pay for it.
  CellPainter(const Font& f, int cell_width, int cell_height, int fg_color, int bg_color)
      : font(f), cw(cell_width), ch(cell_height), fg(fg_color), bg(bg_color) {}

  const Font& font;
  int cw, ch;
  int fg, bg, underline = 0;

  // Cells side by side in one row, waiting to go to the kit as one run.
  static constexpr int kRunCells = 128;
  const uint8_t* run[kRunCells];
  int run_count = 0, run_x = 0, run_y = 0;

  const uint8_t* glyph_of(unsigned code, bool blank) const {
    if (blank || !in_font(font, code)) return nullptr;
    return font.bitmap + (code - font.firstchar) * font.glyphsize;
  }

  void paint(int x, int y, unsigned code, bool blank) {
    if (underline > 0) return paint_underlined(x, y, code, blank);
    if (run_count == kRunCells) flush();
    if (run_count == 0) run_x = x, run_y = y;
    run[run_count++] = glyph_of(code, blank);
  }

  // Paints the waiting cells; called before a cell is skipped and before the colours
  // change, so a run always holds adjacent cells of one colour pair.
  void flush() {
    if (run_count > 0) _GrDrawCharRun(run_x, run_y, cw, ch, run, run_count, fg, bg);
    run_count = 0;
  }

  void paint_underlined(int x, int y, unsigned code, bool blank) const {
    int rows = ch - underline;
    if (rows > 0) {
      const uint8_t* glyph = glyph_of(code, blank);
      if (glyph == nullptr)
        _GrSetPixBlock(x, y, cw, rows, bg);
      else
        _GrDrawChar(x, y, cw, rows, glyph, fg, bg);
    }
    _GrSetPixBlock(x, y + rows, cw, underline, fg);
  }
};

// Eight cells a step: the byte index, in memory order, of the first zero byte of a
// word of differences (the first cell equal to its backup), or 8 when none is.
inline uint64_t load_word(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline int first_zero_byte(uint64_t v) {
  constexpr uint64_t kLow = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  const uint64_t zero = (v - kLow) & ~v & kHigh;  // exact for the first zero byte in memory order
  if (zero == 0) return 8;
  if constexpr (std::endian::native == std::endian::little) return std::countr_zero(zero) / 8;
  // Big-endian: the subtraction's borrow runs towards higher addresses, so look again
  // byte by byte from the lowest.
  for (int k = 0; k < 8; ++k) {
    if ((v >> (56 - 8 * k) & 0xFF) == 0) return k;
  }
  return 8;
}

// The first cell from `i` that differs from its backup, or `end`.
int first_change(const uint8_t* cells, const uint8_t* saved, int i, int end) {
  while (i + 8 <= end && load_word(cells + i) == load_word(saved + i)) i += 8;
  while (i < end && cells[i] == saved[i]) ++i;
  return i;
}

// The first cell from `i` (before `end`) that equals its backup, or `end`.
int first_same(const uint8_t* cells, const uint8_t* saved, int i, int end) {
  while (i + 8 <= end) {
    const int k = first_zero_byte(load_word(cells + i) ^ load_word(saved + i));
    if (k < 8) return i + k;
    i += 8;
  }
  while (i < end && cells[i] != saved[i]) ++i;
  return i;
}

// How a row of byte cells stands against its backup, in one pass of words: no cell
// changed, every cell changed, or some did. (A word of differences has a zero byte
// exactly when the subtraction's test below is non-zero, on either byte order.)
enum class RowChange { none, all, some };
RowChange row_change(const uint8_t* cells, const uint8_t* saved, int n) {
  constexpr uint64_t kLow = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  uint64_t differ = 0, same = 0;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t d = load_word(cells + i) ^ load_word(saved + i);
    differ |= d;
    same |= (d - kLow) & ~d & kHigh;
  }
  for (; i < n; ++i) {
    const unsigned d = cells[i] ^ saved[i];
    differ |= d;
    same |= d == 0 ? 1u : 0u;
  }
  return differ == 0 ? RowChange::none : same == 0 ? RowChange::all : RowChange::some;
}

// The common case of a byte row without underline, kept free of the general loop's
// per-cell tests: runs of the cells to paint (with a backup, the cells that differ
// from it, which then take their place there) have their glyphs gathered and go to the
// kit whole; a blank (with a backup) or a code the font lacks is a blank cell.
void paint_byte_row(CellPainter& painter, const uint8_t* cells, uint8_t* saved, int ncols, int x, int y) {
  const FixedGlyphs lookup(painter.font);
  const int cw = painter.cw, ch = painter.ch, fg = painter.fg, bg = painter.bg;
  const uint8_t* run[CellPainter::kRunCells];
  bool whole = saved == nullptr;
  if (!whole) {
    const RowChange change = row_change(cells, saved, ncols);
    if (change == RowChange::none) return;
    // Every cell changed (a new page, a scrolled line): the row goes as it is.
    if (change == RowChange::all) std::memcpy(saved, cells, static_cast<size_t>(ncols));
    whole = change == RowChange::all;
  }
  for (int start = 0; start < ncols;) {
    int end;
    if (!whole) {
      start = first_change(cells, saved, start, ncols);
      if (start == ncols) return;
      end = first_same(cells, saved, start + 1, std::min(ncols, start + CellPainter::kRunCells));
      std::memcpy(saved + start, cells + start, static_cast<size_t>(end - start));
    } else {
      end = std::min(ncols, start + CellPainter::kRunCells);
    }
    lookup.of_bytes(cells + start, end - start, run, saved != nullptr);
    _GrDrawCharRun(x + start * cw, y, cw, ch, run, end - start, fg, bg);
    start = end;
  }
}

// Paints one row of the block; with a backup, only the cells that differ from it.
// One instance per character type keeps the common byte loop free of the others.
template <int type>
void paint_row(const TextRegion& region, CellPainter& painter, const Block& b, int row, int y, unsigned& last_attr) {
  constexpr int size = type == GR_BYTE_TEXT ? 1 : 2;
  auto offset = static_cast<ptrdiff_t>(int64_t{row} * region.lineoffset + int64_t{b.col} * size);
  const auto* cells = static_cast<const uint8_t*>(region.buffer) + offset;
  auto* saved = region.backup != nullptr ? static_cast<uint8_t*>(region.backup) + offset : nullptr;
  int x = static_cast<int>(b.x);
  if constexpr (type == GR_BYTE_TEXT) {
    if (painter.underline == 0) return paint_byte_row(painter, cells, saved, b.ncols, x, y);
  }
  size_t row_bytes = static_cast<size_t>(b.ncols) * size;
  if (saved != nullptr && std::memcmp(cells, saved, row_bytes) == 0) return;
  for (int i = 0; i < b.ncols; ++i, x += painter.cw, cells += size) {
    unsigned cell = read_cell(cells, type);
    bool blank = false;
    if (saved != nullptr) {
      uint8_t* s = saved + i * size;
      if (read_cell(s, type) == cell) {
        painter.flush();
        continue;
      }
      std::memcpy(s, cells, size);
      blank = cell_code(cell, type) == ' ';
    }
    if constexpr (type == GR_ATTR_TEXT) {
      if (cell_attr(cell) != last_attr) {
        painter.flush();
        last_attr = cell_attr(cell);
        AttrColors a = attr_colors(last_attr, region.fgtable, region.bgtable, painter.font);
        painter.fg = a.fg, painter.bg = a.bg, painter.underline = std::min(a.underline, painter.ch);
      }
    }
    painter.paint(x, y, cell_code(cell, type), blank);
  }
  painter.flush();
}

}  // namespace

void GrDumpText(int col, int row, int ncols, int nrows, const TextRegion* region) {
  if (region == nullptr || region->buffer == nullptr) return;
  const Font& font = *font_or_default(region->font);
  if (!font.fixed) return;
  int cw = font.width, ch = font.height;
  if (cw <= 0 || ch <= 0) return;
  Block b{col, row, ncols, nrows, 0, 0};
  if (!fit_block(b, *region, cw, ch)) return;

  int type = char_type(region->chrtype);
  CellPainter painter(font, cw, ch, region->fgcolor, region->bgcolor);
  if (type != GR_ATTR_TEXT && (painter.fg & GR_UNDERLINE_TEXT) != 0) {
    painter.fg &= ~GR_UNDERLINE_TEXT;
    painter.underline = std::min<int>(font.underline, ch);
  }
  int64_t right = b.x + int64_t{b.ncols} * cw - 1, bottom = b.y + int64_t{b.nrows} * ch - 1;
  CursorBracket bracket(to_coord(b.x), to_coord(b.y), to_coord(right), to_coord(bottom));
  unsigned last_attr = 0x100;  // no attribute: the first cell always looks its colours up
  auto paint_rows = [&](auto paint_one) {
    for (int j = 0; j < b.nrows; ++j)
      paint_one(*region, painter, b, b.row + j, static_cast<int>(b.y + int64_t{j} * ch), last_attr);
  };
  if (type == GR_ATTR_TEXT)
    paint_rows(paint_row<GR_ATTR_TEXT>);
  else if (type == GR_WORD_TEXT)
    paint_rows(paint_row<GR_WORD_TEXT>);
  else
    paint_rows(paint_row<GR_BYTE_TEXT>);
}

void GrDumpTextRegion(const TextRegion* region) {
  if (region != nullptr) GrDumpText(0, 0, region->width, region->height, region);
}

void GrDumpChar(int ch, int col, int row, const TextRegion* region) {
  if (region == nullptr || region->buffer == nullptr) return;
  if (col < 0 || col >= region->width || row < 0 || row >= region->height) return;
  int type = char_type(region->chrtype);
  auto* cell = static_cast<uint8_t*>(region->buffer) + int64_t{row} * region->lineoffset +
               int64_t{col} * char_bytes(type);
  cell[0] = static_cast<uint8_t>(ch & 0xFF);
  if (type != GR_BYTE_TEXT) cell[1] = static_cast<uint8_t>(ch >> 8 & 0xFF);
  GrDumpText(col, row, 1, 1, region);
}
