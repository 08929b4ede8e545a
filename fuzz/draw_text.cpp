// GrDrawString, GrDumpText and GrDumpChar with any options, coordinates, clip boxes
// and text, on a small screen whose pixels outside the clip box must not change.
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/test_fonts.h"
#include "bevel/detail/text.h"

namespace {

using fuzzing::Bytes;

int colour(Bytes& in) {
  uint8_t kind = in.u8();
  if (kind < 16) return ColorNone;
  if (kind < 32) return static_cast<int>(in.u32());
  // Every write operation, now and then the underline bit.
  return (in.u16() & 0x7FFF) | (kind & 3) << 24 | ((kind & 0x40) != 0 ? GR_UNDERLINE_TEXT : 0);
}

// A colour table of 0 to 16 colours (the count says how many follow).
std::vector<TextColorTable> table(Bytes& in) {
  std::vector<TextColorTable> t(1, in.u8() % 17);
  for (int i = 0; i < t[0]; ++i) t.push_back(colour(in));
  return t;
}

void draw_string(Bytes& in, fuzzing::TestFonts& fonts) {
  auto fg = table(in), bg = table(in);
  TextOption o{};
  o.font = fonts.choose(in.u8());
  uint8_t mag = in.u8();
  o.xmag = mag < 250 ? mag % 4 : in.i32();
  o.ymag = mag < 250 ? mag / 4 % 4 : in.i32();
  o.fgcolor = colour(in);
  o.bgcolor = colour(in);
  o.direct = static_cast<int8_t>(in.u8());
  o.xalign = static_cast<int8_t>(in.u8());
  o.yalign = static_cast<int8_t>(in.u8());
  o.chrtype = static_cast<int8_t>(in.u8() % 4);
  o.fgtable = fg.data();
  o.bgtable = bg.data();
  int x = in.coord(), y = in.coord();
  int length = in.u8() % 48;
  int step = o.chrtype == GR_WORD_TEXT || o.chrtype == GR_ATTR_TEXT ? 2 : 1;
  std::vector<uint8_t> text = in.take(static_cast<size_t>(length) * step);
  // The text is exactly as long as its length says, so reading past it is caught.
  GrDrawString(text.data(), static_cast<int>(text.size()) / step, x, y, &o);
}

void dump_text(Bytes& in, fuzzing::TestFonts& fonts) {
  auto fg = table(in), bg = table(in);
  TextRegion r{};
  r.font = fonts.choose(in.u8());
  r.chrtype = static_cast<int8_t>(in.u8() % 4);
  int size = r.chrtype == GR_WORD_TEXT || r.chrtype == GR_ATTR_TEXT ? 2 : 1;
  r.width = in.u8() % 24;
  r.height = in.u8() % 12;
  r.lineoffset = r.width * size + in.u8() % 3;
  // One row more than the region shows, as the text window keeps.
  std::vector<uint8_t> buffer = in.take(static_cast<size_t>(r.lineoffset) * (r.height + 1));
  buffer.resize(static_cast<size_t>(r.lineoffset) * (r.height + 1));
  std::vector<uint8_t> backup(buffer.size(), in.u8());
  bool with_backup = in.u8() & 1;
  r.buffer = buffer.data();
  r.backup = with_backup ? backup.data() : nullptr;
  r.xpos = in.coord(), r.ypos = in.coord();
  r.fgcolor = colour(in), r.bgcolor = colour(in);
  r.fgtable = fg.data(), r.bgtable = bg.data();
  switch (in.u8() % 3) {
    case 0: GrDumpTextRegion(&r); break;
    case 1: {
      int col = in.i32(), row = in.i32(), ncols = in.i32(), nrows = in.i32();
      GrDumpText(col, row, ncols, nrows, &r);
      break;
    }
    default: {
      int ch = in.i32(), col = in.coord(), row = in.coord();
      GrDumpChar(ch, col, row, &r);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::GuardedScreen screen;
  static fuzzing::TestFonts fonts;
  Bytes in(data, size);
  screen.enter(in.u8() & 1);
  for (int calls = 0; calls < 16 && in.left() > 0; ++calls) {
    uint8_t op = in.u8();
    if (op % 4 == 0) {
      int x1 = in.coord(), y1 = in.coord(), x2 = in.coord(), y2 = in.coord();
      screen.clip(x1, y1, x2, y2);
      continue;
    }
    screen.snapshot();
    if (op % 4 == 3) dump_text(in, fonts);
    else draw_string(in, fonts);
    screen.check(op % 4 == 3 ? "text region" : "string");
  }
  return 0;
}
