#include <algorithm>
#include <climits>
#include <cstring>

#include "toolkit/run_failure.h"
#include "toolkit/textdefaults.h"
#include "bevel/window.h"

namespace {

constexpr char blank = ' ';
// The record of what the screen shows starts out, and is reset to, a value that
// print never stores (a newline is taken, not stored), so the next redraw paints
// every cell.
constexpr char not_on_screen = '\n';

// Whole cells of `cell` pixels in a span whose edge difference is `extent`. A
// window turned inside out, or a font without a cell size, gives no cells.
int cells(int extent, int cell) { return cell > 0 && extent > 0 ? extent / cell : 0; }

}  // namespace

Twindow::Twindow(String title, String family, int width, int height)
    : region{},
      option(unfilled_text_option()),
      line(0),
      col(0),
      rows(0),
      cols(0),
      family(family),
      win(title) {
  // Without a font the grid is laid out with the default font the option holds.
  bevel::toolkit::choose_font(width, height, this->family, option, "Null returned from GrFind");
  setup();
}

Twindow::~Twindow() = default;

void Twindow::setup() {
  line = 0;
  col = 0;
  option.fgcolor = Wcp.char_in_win;
  option.bgcolor = Wcp.window;
  region.font = option.font;
  const int w = win.ix2() - win.ix1();
  const int h = win.iy2() - win.iy1();
  const int cw = GrFontWidth(&option);
  const int ch = GrFontHeight(&option);
  cols = cells(w, cw);
  rows = cells(h, ch);
  region.width = cols;
  region.height = rows;

  // A second setup replaces the storage of the first.
  grid_.assign(static_cast<size_t>((rows + 1) * cols + 1), blank);
  shown_.assign(static_cast<size_t>(rows * cols + 1), not_on_screen);
  region.buffer = grid_.data();
  region.backup = shown_.data();

  region.lineoffset = cols;
  region.fgcolor = option.fgcolor;
  region.bgcolor = option.bgcolor;
  region.chrtype = GR_BYTE_TEXT;
  region.fgtable = nullptr;
  region.bgtable = nullptr;
  region.xpos = win.ix1() + (w - cw * cols) / 2;
  region.ypos = win.iy1() + (h - ch * rows) / 2;

  for (int i = 0; i <= rows; ++i) {
    for (int j = 0; j < cols; ++j) set_c(i, j, blank);
  }
  static_cast<char*>(region.buffer)[(rows + 1) * cols] = '\0';
}

char Twindow::get_c(int line, int col) const {
  return static_cast<const char*>(region.buffer)[line * cols + col];
}

void Twindow::set_c(int line, int col, char c) { static_cast<char*>(region.buffer)[line * cols + col] = c; }

void Twindow::print(char c) {
  if (c == '\n') {
    ++line;
    col = 0;
    if (line > rows) {
      for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) set_c(i, j, get_c(i + 1, j));
      }
      for (int j = 0; j < cols; ++j) set_c(rows, j, blank);
      line = rows;
    }
    GrDumpTextRegion(&region);
    return;
  }
  if (col < INT_MAX) ++col;
  if (col >= cols) return;
  set_c(line, col, c);
  GrDumpChar(static_cast<unsigned char>(c), col, line, &region);
}

void Twindow::print(const char* s) {
  if (s == nullptr) return;
  for (size_t i = 0; i < std::strlen(s); ++i) print(s[i]);
}

void Twindow::print(String s) { print(s.c_str()); }

// Clearing the screen takes away every cell the record says is shown, so the
// record is reset first: otherwise text that did not change since the last
// drawing would stay invisible.
void Twindow::cdraw() {
  win.cdraw();
  std::fill(shown_.begin(), shown_.end(), not_on_screen);
  GrDumpTextRegion(&region);
}
