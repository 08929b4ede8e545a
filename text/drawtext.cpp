// Drawing strings: four directions, magnification, alignment, the three character
// types, underlining, and clipping to the current context.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "text/clamp.h"
#include "text/cursorbracket.h"
#include "text/textchars.h"

namespace {

struct Box {
  int64_t x1, y1, x2, y2;
  bool inside(const Box& o) const { return x1 >= o.x1 && y1 >= o.y1 && x2 <= o.x2 && y2 <= o.y2; }
  bool misses(const Box& o) const { return x2 < o.x1 || y2 < o.y1 || x1 > o.x2 || y1 > o.y2; }
  Box cut(const Box& o) const {
    return {std::max(x1, o.x1), std::max(y1, o.y1), std::min(x2, o.x2), std::min(y2, o.y2)};
  }
};

Box ordered_box(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

Box clip_box() {
  int x1, y1, x2, y2;
  GrGetClipBox(&x1, &y1, &x2, &y2);
  return {x1, y1, x2, y2};
}

void fill_box(const Box& b, int color) {
  if (color == ColorNone) return;
  _GrSetPixBlock(static_cast<int>(b.x1), static_cast<int>(b.y1), static_cast<int>(b.x2 - b.x1 + 1),
                 static_cast<int>(b.y2 - b.y1 + 1), color);
}

// How one glyph pixel lands on the screen in a given direction and magnification.
struct Layout {
  int64_t colx, coly;  // screen offset from one glyph column to the next
  int64_t rowx, rowy;  // from one glyph row to the next
  int64_t bw, bh;      // the block one glyph pixel covers
  int64_t offx, offy;  // moves a block onto the side the text and rows grow towards
  bool magnified;
  bool upright;        // direction 0 without magnification: the kit's glyph painter
};

Layout layout_for(int dir, int64_t xmag, int64_t ymag) {
  Layout l{};
  switch (dir) {
    case GR_TEXT_DOWN: l.colx = 0, l.coly = xmag, l.rowx = -ymag, l.rowy = 0, l.bw = ymag, l.bh = xmag; break;
    case GR_TEXT_LEFT: l.colx = -xmag, l.coly = 0, l.rowx = 0, l.rowy = -ymag, l.bw = xmag, l.bh = ymag; break;
    case GR_TEXT_UP: l.colx = 0, l.coly = -xmag, l.rowx = ymag, l.rowy = 0, l.bw = ymag, l.bh = xmag; break;
    default: l.colx = xmag, l.coly = 0, l.rowx = 0, l.rowy = ymag, l.bw = xmag, l.bh = ymag; break;
  }
  int64_t sx = l.colx + l.rowx, sy = l.coly + l.rowy;
  l.offx = sx <= 0 ? sx + 1 : 0;
  l.offy = sy <= 0 ? sy + 1 : 0;
  l.magnified = xmag > 1 || ymag > 1;
  l.upright = dir == GR_TEXT_RIGHT && !l.magnified;
  return l;
}

// The screen box of a cell of w glyph columns and h glyph rows at the pen.
Box cell_box(const Layout& l, int64_t px, int64_t py, int w, int h) {
  int64_t fx = px + w * l.colx + h * l.rowx;
  int64_t fy = py + w * l.coly + h * l.rowy;
  fx += fx > px ? -1 : fx < px ? 1 : 0;
  fy += fy > py ? -1 : fy < py ? 1 : 0;
  return ordered_box(px, py, fx, fy);
}

bool bit_set(const uint8_t* glyph, int rowbytes, int r, int c) {
  return (glyph[r * rowbytes + (c >> 3)] & (0x80 >> (c & 7))) != 0;
}

// Glyph pixels one by one (or block by block when magnified), skipping or cutting
// what lies outside `clip` when `clipped`.
void paint_walk(const Layout& l, int64_t px, int64_t py, int w, int h, const uint8_t* glyph, int fg, int bg,
               const Box* clip) {
  int rowbytes = (w + 7) / 8;
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      bool set = bit_set(glyph, rowbytes, r, c);
      if (!set && bg == ColorNone) continue;
      int color = set ? fg : bg;
      int64_t x = px + c * l.colx + r * l.rowx + l.offx;
      int64_t y = py + c * l.coly + r * l.rowy + l.offy;
      Box block{x, y, x + l.bw - 1, y + l.bh - 1};
      if (clip != nullptr) {
        if (block.misses(*clip)) continue;
        block = block.cut(*clip);
      }
      if (block.x1 == block.x2 && block.y1 == block.y2)
        _GrSetPixel(static_cast<int>(block.x1), static_cast<int>(block.y1), color);
      else
        fill_box(block, color);
    }
  }
}

// A copy of the glyph whose last `u` rows are solid foreground, in memory taken
// once per call and sized for the font's largest glyph. Without that memory the
// glyph is drawn as it is, not underlined.
class UnderlineScratch {
 public:
  explicit UnderlineScratch(const Font& font) : font_(font) {}

  const uint8_t* underlined(const uint8_t* glyph, int w, int h, int u) {
    if (bytes_.empty()) {
      int widest = font_.fixed ? font_.width : font_.maxwidth;
      try {
        bytes_.resize(static_cast<size_t>((widest + 7) / 8) * font_.height);
      } catch (const std::bad_alloc&) {
        return glyph;
      }
      if (bytes_.empty()) return glyph;
    }
    size_t rowbytes = static_cast<size_t>((w + 7) / 8);
    u = std::min(u, h);
    std::memcpy(bytes_.data(), glyph, rowbytes * (h - u));
    std::memset(bytes_.data() + rowbytes * (h - u), 0xFF, rowbytes * u);
    return bytes_.data();
  }

 private:
  const Font& font_;
  std::vector<uint8_t> bytes_;
};

struct Pen {
  int64_t x, y;
};

// The corner where the first character starts, after alignment.
Pen start_pen(int x, int y, int X, int Y, const TextOption& option, const Font& font, int dir) {
  int64_t ax = std::abs(int64_t{X}), ay = std::abs(int64_t{Y});
  Pen p{x, y};
  if (X < 0) p.x += ax - 1;
  if (Y < 0) p.y += ay - 1;
  if (option.xalign == GR_ALIGN_CENTER) p.x -= ax / 2;
  if (option.xalign == GR_ALIGN_RIGHT) p.x -= ax - 1;
  if (option.yalign == GR_ALIGN_MIDDLE) p.y -= ay / 2;
  if (option.yalign == GR_ALIGN_BOTTOM) p.y -= ay - 1;
  if (option.yalign == GR_ALIGN_BASELINE && dir == GR_TEXT_RIGHT) p.y -= font.baseline;
  return p;
}

struct Colors {
  int fg, bg, underline;
};

struct StringPainter {
  const Font& font;
  Layout layout;
  Box clip;
  bool cut;
  UnderlineScratch scratch;

  void draw_cell(const Pen& pen, unsigned code, const Colors& col) {
    int index = static_cast<int>(code - font.firstchar);
    const uint8_t* glyph = font.fixed ? font.bitmap + index * font.glyphsize : font.glyphs[index];
    int w = font.fixed ? font.width : font.widths[index];
    int h = font.height;
    if (w <= 0) return;
    if (col.underline > 0) glyph = scratch.underlined(glyph, w, h, col.underline);
    Box cell = cell_box(layout, pen.x, pen.y, w, h);
    bool partial = false;
    if (cut) {
      if (cell.misses(clip)) return;
      partial = !cell.inside(clip);
    }
    if (layout.upright && !partial)
      _GrDrawChar(static_cast<int>(pen.x), static_cast<int>(pen.y), w, h, glyph, col.fg, col.bg);
    else
      paint_walk(layout, pen.x, pen.y, w, h, glyph, col.fg, col.bg, partial ? &clip : nullptr);
  }

  void blank_cell(const Pen& pen, int bg) {
    if (bg == ColorNone) return;
    Box cell = cell_box(layout, pen.x, pen.y, font.width, font.height);
    if (cell.misses(clip)) return;
    fill_box(cell.cut(clip), bg);
  }

  void advance(Pen& pen, int w) const {
    pen.x += w * layout.colx;
    pen.y += w * layout.coly;
  }
};

// The glyphs of up to `n` cells of a fixed-width font, a null one for a code the font
// lacks.
const uint8_t* gather_glyphs(const FixedGlyphs& font, const uint8_t* p, int n, int type, const uint8_t** glyphs) {
  if (type == GR_BYTE_TEXT) {
    font.of_bytes(p, n, glyphs, false);
    return p + n;
  }
  for (int k = 0; k < n; ++k, p += 2) glyphs[k] = font(read_cell(p, GR_WORD_TEXT));
  return p;
}

// The glyphs of one run of cells, gathered on the stack.
constexpr int kRunGlyphs = 64;

// Fixed-width cells go to the kit in runs: one frame check and one colour set-up for
// many glyphs. A code the font lacks is a blank cell.
void draw_upright_fixed(const Font& font, const uint8_t* p, int length, int type, int x, int y, int fg, int bg) {
  const uint8_t* glyphs[kRunGlyphs];
  const FixedGlyphs lookup(font);
  for (int done = 0; done < length;) {
    const int n = std::min(kRunGlyphs, length - done);
    p = gather_glyphs(lookup, p, n, type, glyphs);
    _GrDrawCharRun(x, y, font.width, font.height, glyphs, n, fg, bg);
    x += n * font.width;
    done += n;
  }
}

// Direction 0, no magnification, byte or word text, nothing cut off: the glyphs go
// straight to the glyph painter, cells side by side.
void draw_upright(const Font& font, const uint8_t* p, int length, int type, Pen pen, int fg, int bg) {
  int x = static_cast<int>(pen.x), y = static_cast<int>(pen.y);
  if (font.fixed) return draw_upright_fixed(font, p, length, type, x, y, fg, bg);
  int step = char_bytes(type);
  for (int i = 0; i < length; ++i, p += step) {
    unsigned code = read_cell(p, type);
    if (!in_font(font, code)) continue;
    unsigned index = code - font.firstchar;
    int w = font.widths[index];
    if (w > 0) _GrDrawChar(x, y, w, font.height, font.glyphs[index], fg, bg);
    x += w;
  }
}

// The usual call - upright, unmagnified byte text of a fixed-width font in two
// replacing colours, not underlined, its box wholly inside the clip box - goes straight
// to the cell runs, without the general set-up (measuring, layout, the painter of cut
// cells). The pixels are those of the general path's straight case.
bool plain_colors(int fg, int bg) {
  return (fg & (GrCMODEMASK | GR_UNDERLINE_TEXT)) == GrWRITE && (bg & GrCMODEMASK) == GrWRITE;
}

// A string of `length` cells of this font fits the usual path, its width in int.
bool plain_font(const Font& font, int length) {
  return font.fixed && font.width > 0 && font.height > 0 && int64_t{font.width} * length <= INT32_MAX;
}

// A string of a font without a glyph for every byte code, in runs of gathered glyphs;
// out of line, so that its array is no part of the usual string's frame.
[[gnu::noinline]] void draw_gathered_cells(const Font& font, const uint8_t* p, int length, int x, int y, int fg,
                                           int bg) {
  if (length > kRunGlyphs) return draw_upright_fixed(font, p, length, GR_BYTE_TEXT, x, y, fg, bg);
  // A string of one run, the usual, without the loop over runs.
  const uint8_t* glyphs[kRunGlyphs];
  FixedGlyphs(font).of_bytes(p, length, glyphs, false);
  _GrDrawCharRun(x, y, font.width, font.height, glyphs, length, fg, bg);
}

// The cells from the box's top-left corner (x, y); false, having drawn nothing, where
// the box is not wholly inside the clip box. Inlined into its two callers: every call
// and frame above the painter showed in a string's time.
[[gnu::always_inline]] inline bool draw_plain_cells(const Font& font, const uint8_t* p, int length, int64_t x,
                                                    int64_t y, int fg, int bg) {
  const GrContext* context = GrCurrentContext();
  if (context == nullptr) return false;
  const Box box{x, y, x + int64_t{font.width} * length - 1, y + font.height - 1};
  if (!box.inside({context->clipx1, context->clipy1, context->clipx2, context->clipy2})) return false;
  CursorBracket bracket(to_coord(box.x1), to_coord(box.y1), to_coord(box.x2), to_coord(box.y2));
  // A glyph for every byte code (the built-in fonts): the kit takes the codes as they
  // are, with no glyph pointers gathered and read back.
  if (font.firstchar == 0 && font.lastchar >= 0xFF) {
    _GrDrawCharCodes(static_cast<int>(x), static_cast<int>(y), font.width, font.height, font.bitmap,
                     static_cast<uint16_t>(font.glyphsize), p, length, fg, bg);
  } else {
    draw_gathered_cells(font, p, length, static_cast<int>(x), static_cast<int>(y), fg, bg);
  }
  return true;
}

// The usual call of any options; false, having drawn nothing, where it does not apply.
bool draw_plain(const uint8_t* p, int length, int x, int y, const TextOption& option) {
  if (option.xmag != 1 || option.ymag != 1 || text_direction(option.direct) != GR_TEXT_RIGHT ||
      char_type(option.chrtype) != GR_BYTE_TEXT || !plain_colors(option.fgcolor, option.bgcolor))
    return false;
  const Font& font = *font_or_default(option.font);
  if (!plain_font(font, length)) return false;
  const Pen pen = start_pen(x, y, font.width * length, font.height, option, font, GR_TEXT_RIGHT);
  return draw_plain_cells(font, p, length, pen.x, pen.y, option.fgcolor, option.bgcolor);
}

// Every other call, out of line: its frame and set-up are no part of the usual one's.
[[gnu::noinline]] void draw_general(const void* text, int length, int x, int y, const TextOption* option) {
  int X, Y;
  if (!_GrGetTextSize(text, length, &X, &Y, option) || X == 0 || Y == 0) return;
  const Font& font = *font_or_default(option->font);
  int dir = text_direction(option->direct);
  int type = char_type(option->chrtype);

  Pen pen = start_pen(x, y, X, Y, *option, font, dir);
  Box box = ordered_box(pen.x, pen.y, pen.x + X + (X > 0 ? -1 : 1), pen.y + Y + (Y > 0 ? -1 : 1));
  Box clip = clip_box();
  if (box.misses(clip)) return;
  Box shown = box.cut(clip);
  StringPainter painter{font, layout_for(dir, option->xmag, option->ymag), clip, !box.inside(clip),
                        UnderlineScratch(font)};
  CursorBracket bracket(to_coord(shown.x1), to_coord(shown.y1), to_coord(shown.x2), to_coord(shown.y2));

  Colors col{option->fgcolor, option->bgcolor, 0};
  const auto* p = static_cast<const uint8_t*>(text);
  if (type != GR_ATTR_TEXT) {
    if ((col.fg & GR_UNDERLINE_TEXT) != 0) {
      col.fg &= ~GR_UNDERLINE_TEXT;
      col.underline = font.underline;
    }
    bool straight = painter.layout.upright && !painter.cut && col.underline == 0;
    bool fg_replaces = (col.fg & GrCMODEMASK) == GrWRITE;
    // The cells of an upright text tile its box exactly, so with both colours
    // replacing, opaque glyphs give the pixels of a box fill followed by
    // transparent glyphs, with each pixel written once.
    if (straight && fg_replaces && (col.bg & GrCMODEMASK) == GrWRITE) {
      draw_upright(font, p, length, type, pen, col.fg, col.bg);
      return;
    }
    // A replacing foreground overwrites whatever lies under its pixels, so one fill
    // of the whole box stands in for every glyph's background.
    if (fg_replaces) {
      fill_box(shown, col.bg);
      col.bg = ColorNone;
    }
    if (straight) {
      draw_upright(font, p, length, type, pen, col.fg, col.bg);
      return;
    }
  }

  int step = char_bytes(type);
  unsigned last_attr = 0x100;  // no attribute: the first cell always looks its colours up
  for (int i = 0; i < length; ++i, p += step) {
    unsigned cell = read_cell(p, type);
    unsigned code = cell_code(cell, type);
    if (type == GR_ATTR_TEXT && cell_attr(cell) != last_attr) {
      last_attr = cell_attr(cell);
      AttrColors a = attr_colors(last_attr, option->fgtable, option->bgtable, font);
      col = {a.fg, a.bg, a.underline};
    }
    if (!in_font(font, code)) {
      if (!font.fixed) continue;
      painter.blank_cell(pen, col.bg);
      painter.advance(pen, font.width);
      continue;
    }
    painter.draw_cell(pen, code, col);
    painter.advance(pen, font.fixed ? font.width : font.widths[code - font.firstchar]);
  }
}

}  // namespace

void GrDrawString(const void* text, int length, int x, int y, const TextOption* option) {
  if (option == nullptr || text == nullptr || length <= 0) return;
  if (!draw_plain(static_cast<const uint8_t*>(text), length, x, y, *option)) draw_general(text, length, x, y, option);
}

void GrDrawChar(int ch, int x, int y, const TextOption* option) {
  uint8_t cell[2] = {static_cast<uint8_t>(ch & 0xFF), static_cast<uint8_t>(ch >> 8 & 0xFF)};
  GrDrawString(cell, 1, x, y, option);
}

void GrTextXY(int x, int y, const char* text, int fgcolor, int bgcolor) {
  static TextOption option{nullptr, 1, 1, 0, 0, GR_TEXT_RIGHT, GR_ALIGN_LEFT, GR_ALIGN_TOP, GR_BYTE_TEXT,
                           nullptr, nullptr};
  if (text == nullptr) return;
  if (option.font == nullptr) option.font = _GrGetDefaultFont();
  const auto length = static_cast<int>(std::strlen(text));
  if (length <= 0) return;
  // Upright byte text from its top-left corner: only the colours and the font decide.
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  if (plain_colors(fgcolor, bgcolor) && plain_font(*option.font, length) &&
      draw_plain_cells(*option.font, p, length, x, y, fgcolor, bgcolor))
    return;
  option.fgcolor = fgcolor;
  option.bgcolor = bgcolor;
  draw_general(text, length, x, y, &option);
}
