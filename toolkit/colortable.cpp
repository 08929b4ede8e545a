#include <utility>

#include "toolkit/wordread.h"
#include "bevel/window.h"

// The program's first Graphic: its static construction enters graphics mode.
Color_Table color_table;

Color_Table::Color_Table() : count(0) {
  entries[0].name = "WHITE";
  entries[0].color = GrWhite();
  count = 1;
  entries[1].name = "BLACK";
  entries[1].color = GrBlack();
  count = 2;
}

// The entries are destroyed after this body, the last one first, and then the
// Graphic base: the order the names must be released in.
Color_Table::~Color_Table() = default;

int Color_Table::c(String name) const {
  for (int i = 0; i < count; ++i) {
    if (entries[i].name == name) return entries[i].color;
  }
  return -1;
}

int Color_Table::alloc(int r, int g, int b, String name) {
  if (count >= Graphic::MaxC || count >= capacity) return 0;
  entries[count].color = GrAllocColor(r, g, b);
  entries[count].name = std::move(name);
  ++count;
  return 1;
}

// An input that ends, or holds something other than a number where one is due,
// before the END entry stops the read at once. The entries added so far stay in the
// table, and the stream is left failed so a caller can tell the file was cut short.
std::istream& operator>>(std::istream& in, Color_Table& table) {
  if (!read_keyword(in, "Color_Table")) return in;
  if (!read_keyword(in, "{")) return in;
  for (;;) {
    int r = 0;
    int g = 0;
    int b = 0;
    String name;
    if (!read_number(in, r) || !read_number(in, g) || !read_number(in, b)) return in;
    if (!(in >> name)) return in;
    const bool last = name == "END";
    table.alloc(r, g, b, std::move(name));
    if (last) break;
  }
  skip_closing_word(in);
  return in;
}
