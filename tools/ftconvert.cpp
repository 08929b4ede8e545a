#include "tools/ftconvert.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H

#include "common/fnt_limits.h"
#include "tools/safefile.h"

namespace fnt {
namespace {

namespace limits = bevel::fnt_limits;

struct LibraryCloser {
  void operator()(FT_Library lib) const { FT_Done_FreeType(lib); }
};
struct FaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using Library = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryCloser>;
using Face = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceCloser>;

// Where a rendered glyph's ink lies: rows and columns relative to the pen position
// on the baseline.
struct Box {
  bool present = false;
  int advance = 0;
  int left = 0;   // first ink column from the pen
  int top = 0;    // ink rows above the baseline
  int width = 0;
  int rows = 0;
  bool operator==(const Box&) const = default;
};

struct Rendered {
  Box box;
  std::vector<uint8_t> ink;  // width * rows, 1 = ink
};

// 26.6 fixed point to whole pixels, within +-2^30 whatever a damaged face says.
// FT_Pos is a long: 32 bits on 32-bit targets, where 2^36 is past its range, so the
// bound and the rounding are taken in 64 bits.
int64_t clamp_26_6(FT_Pos v) { return std::clamp<int64_t>(v, -(int64_t{1} << 36), int64_t{1} << 36); }
int pixels_26_6(FT_Pos v) { return static_cast<int>((clamp_26_6(v) + 32) >> 6); }
int ceil_26_6(FT_Pos v) { return static_cast<int>((clamp_26_6(v) + 63) >> 6); }

std::string strike_list(FT_Face face) {
  std::string list;
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    const FT_Bitmap_Size& s = face->available_sizes[i];
    if (!list.empty()) list += ", ";
    list += std::to_string(s.height) + " high (" + std::to_string(pixels_26_6(s.y_ppem)) + " per em)";
  }
  return "its strikes, in pixels: " + list;
}

bool select_size(FT_Face face, const ConvertOptions& opt, std::string& error) {
  if (FT_IS_SCALABLE(face)) {
    if (opt.size < 1) {
      error = "an outline font needs --size (pixels per em)";
      return false;
    }
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(opt.size)) != 0) {
      error = "cannot render at " + std::to_string(opt.size) + " pixels";
      return false;
    }
    return true;
  }
  if (face->num_fixed_sizes < 1) {
    error = "has neither outlines nor bitmap strikes";
    return false;
  }
  int chosen = -1;
  if (opt.size == 0 && face->num_fixed_sizes == 1) chosen = 0;
  for (int i = 0; i < face->num_fixed_sizes && opt.size != 0; ++i) {
    const FT_Bitmap_Size& s = face->available_sizes[i];
    if (s.height == opt.size || pixels_26_6(s.y_ppem) == opt.size) chosen = i;
  }
  if (chosen < 0) {
    error = opt.size == 0 ? "has several bitmap strikes; choose one with --size (" + strike_list(face) + ")"
                          : "has no bitmap strike of " + std::to_string(opt.size) + " pixels (" + strike_list(face) +
                                "; --size takes either)";
    return false;
  }
  if (FT_Select_Size(face, chosen) != 0) {
    error = "cannot select its bitmap strike";
    return false;
  }
  return true;
}

bool select_charmap(FT_Face face, std::string& error) {
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) return true;
  if (face->num_charmaps > 0 && FT_Set_Charmap(face, face->charmaps[0]) == 0) return true;
  error = "has no character map";
  return false;
}

// Renders the glyph of `code`, its box cut to its ink; `keep_ink` false measures it
// only.
std::optional<Rendered> render(FT_Face face, int code, int threshold, bool keep_ink, std::string& error) {
  Rendered r;
  FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
  if (index == 0) return r;
  FT_Int32 flags = FT_LOAD_RENDER;
  if (threshold == 0) flags |= FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO;
  if (FT_Load_Glyph(face, index, flags) != 0) {
    error = "cannot render the glyph of code " + std::to_string(code);
    return std::nullopt;
  }
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_MONO && bm.pixel_mode != FT_PIXEL_MODE_GRAY) {
    error = "glyph of code " + std::to_string(code) + " has an unsupported pixel format";
    return std::nullopt;
  }
  Box& b = r.box;
  b.present = true;
  b.advance = pixels_26_6(slot->advance.x);
  b.left = slot->bitmap_left;
  b.top = slot->bitmap_top;
  b.width = static_cast<int>(bm.width);
  b.rows = static_cast<int>(bm.rows);
  // A damaged face can give a glyph a size but no pixels: it then has no ink.
  if (bm.buffer == nullptr) b.width = b.rows = 0;
  std::vector<uint8_t> ink(static_cast<size_t>(b.width) * b.rows, 0);
  // A grey level of 0 never counts as ink, whatever the threshold.
  const int cut = std::max(threshold, 1);
  int x0 = b.width, x1 = -1, y0 = b.rows, y1 = -1;
  for (int y = 0; y < b.rows; ++y) {
    const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
    for (int x = 0; x < b.width; ++x) {
      bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x / 8] >> (7 - x % 8)) & 1 : row[x] >= cut;
      if (!on) continue;
      ink[static_cast<size_t>(y) * b.width + x] = 1;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  // The box is cut to the ink: a bitmap's blank margins must not widen the cell.
  if (x1 < 0) {
    b.width = b.rows = b.left = b.top = 0;
    return r;
  }
  const int width = x1 - x0 + 1, rows = y1 - y0 + 1;
  if (keep_ink) {
    r.ink.assign(static_cast<size_t>(width) * rows, 0);
    for (int y = 0; y < rows; ++y)
      std::copy_n(ink.begin() + static_cast<ptrdiff_t>(y + y0) * b.width + x0, width,
                  r.ink.begin() + static_cast<ptrdiff_t>(y) * width);
  }
  b.left += x0;
  b.top -= y0;
  b.width = width;
  b.rows = rows;
  return r;
}

int underline_rows(FT_Face face) {
  if (FT_IS_SCALABLE(face) && face->underline_thickness > 0)
    return std::max(1, pixels_26_6(FT_MulFix(face->underline_thickness, face->size->metrics.y_scale)));
  BDF_PropertyRec prop;
  if (FT_Get_BDF_Property(face, "UNDERLINE_THICKNESS", &prop) == 0 &&
      (prop.type == BDF_PROPERTY_TYPE_INTEGER || prop.type == BDF_PROPERTY_TYPE_CARDINAL)) {
    long rows = prop.type == BDF_PROPERTY_TYPE_INTEGER ? prop.u.integer : static_cast<long>(prop.u.cardinal);
    if (rows >= 1) return static_cast<int>(std::min(rows, 64L));
  }
  return 1;
}

std::string megabytes(uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB"; }

}  // namespace

std::string code_list(const std::vector<int>& codes) {
  std::string out;
  for (size_t i = 0; i < codes.size();) {
    size_t j = i;
    while (j + 1 < codes.size() && codes[j + 1] == codes[j] + 1) ++j;
    if (!out.empty()) out += ", ";
    out += std::to_string(codes[i]);
    if (j > i) out += "-" + std::to_string(codes[j]);
    i = j + 1;
  }
  return out;
}

struct Converter::Impl {
  ConvertOptions opt;
  Library lib;
  Face face;
  std::vector<Box> boxes;  // the asked range, measured by plan()
  FontData header;
  std::vector<int> widths;
  std::vector<int> pen;    // per glyph: the pen's column in it
  int cell_ascent = 0;  // rows of the cell above the baseline
  long lost_pixels = 0;
  std::vector<int> lost_codes;

  std::string fail(const std::string& why) const { return opt.input + ": " + why; }
  // Fills `boxes` for the asked range, from the outlines or by rendering.
  bool measure(bool estimate, std::string& error);
  // Chooses the range, the cell and every glyph's width and pen from `boxes`, and
  // refuses what a file cannot hold or the output limit does not allow.
  bool lay_out(std::vector<std::string>& notes, std::string& error);
  const Box& box_of(int code) const { return boxes[static_cast<size_t>(code - opt.firstchar)]; }
};

Converter::Converter() : impl_(std::make_unique<Impl>()) {}
Converter::~Converter() = default;

bool Converter::open(const ConvertOptions& opt, std::string& error) {
  Impl& m = *impl_;
  m.opt = opt;
  // FreeType opens what it is given; a FIFO would block it, a directory fail late.
  if (error = check_input(opt.input); !error.empty()) return false;
  FT_Library raw_lib = nullptr;
  if (FT_Init_FreeType(&raw_lib) != 0) {
    error = m.fail("cannot start FreeType");
    return false;
  }
  m.lib.reset(raw_lib);
  FT_Face raw_face = nullptr;
  if (FT_New_Face(m.lib.get(), opt.input.c_str(), 0, &raw_face) != 0) {
    error = m.fail("not a font that FreeType can read");
    return false;
  }
  m.face.reset(raw_face);
  std::string why;
  if (!select_size(m.face.get(), opt, why) || !select_charmap(m.face.get(), why)) {
    error = m.fail(why);
    return false;
  }
  return true;
}

namespace {

// Glyph boxes from the outline's grid-fitted metrics, without rendering: each side
// pulled in by a pixel, so the box is never larger than the rendered one. Enough
// to refuse a font far too large at once, where rendering every glyph of a large
// face at a large size would take seconds.
std::optional<Box> outline_box(FT_Face face, int code, std::string& error) {
  Box b;
  FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
  if (index == 0) return b;
  if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) != 0) {
    error = "cannot load the glyph of code " + std::to_string(code);
    return std::nullopt;
  }
  const FT_Glyph_Metrics& gm = face->glyph->metrics;
  b.present = true;
  b.advance = pixels_26_6(face->glyph->advance.x);
  // In 64 bits and clamped: a damaged face's metrics can be anything.
  auto pixels = [](long long v) { return std::clamp<long long>(v, -(1LL << 30), 1LL << 30); };
  const long long left = pixels((static_cast<long long>(gm.horiBearingX) >> 6) + 1);
  const long long right = pixels(((static_cast<long long>(gm.horiBearingX) + gm.width + 63) >> 6) - 1);
  const long long top = pixels(((static_cast<long long>(gm.horiBearingY) + 63) >> 6) - 1);
  const long long bottom = pixels(((static_cast<long long>(gm.horiBearingY) - gm.height) >> 6) + 1);
  if (right > left && top > bottom) {
    b.left = static_cast<int>(left);
    b.width = static_cast<int>(right - left);
    b.top = static_cast<int>(top);
    b.rows = static_cast<int>(top - bottom);
  }
  return b;
}

}  // namespace

bool Converter::Impl::measure(bool estimate, std::string& error) {
  FT_Face f = face.get();
  std::string why;
  boxes.clear();
  boxes.reserve(static_cast<size_t>(opt.lastchar - opt.firstchar + 1));
  for (int code = opt.firstchar; code <= opt.lastchar; ++code) {
    std::optional<Box> b;
    if (estimate) {
      b = outline_box(f, code, why);
    } else if (auto r = render(f, code, opt.threshold, false, why)) {
      b = r->box;
    }
    if (!b) {
      error = fail(why);
      return false;
    }
    boxes.push_back(*b);
  }
  return true;
}

bool Converter::plan(FontData& out, std::vector<int>& widths, std::vector<std::string>& notes, std::string& error) {
  Impl& m = *impl_;
  if (FT_IS_SCALABLE(m.face.get())) {
    std::vector<std::string> ignored;
    if (!m.measure(true, error) || !m.lay_out(ignored, error)) return false;
  }
  if (!m.measure(false, error) || !m.lay_out(notes, error)) return false;
  out = m.header;
  widths = m.widths;
  return true;
}

bool Converter::Impl::lay_out(std::vector<std::string>& notes, std::string& error) {
  int first = INT_MAX, last = -1;
  for (int code = opt.firstchar; code <= opt.lastchar; ++code)
    if (box_of(code).present) {
      first = std::min(first, code);
      last = code;
    }
  if (last < 0) {
    error = fail("has no glyphs for codes " + std::to_string(opt.firstchar) + "-" + std::to_string(opt.lastchar));
    return false;
  }
  // A file holds one contiguous range: the codes before the first glyph and after
  // the last one are left out rather than stored blank.
  if (first != opt.firstchar || last != opt.lastchar)
    notes.push_back("the face has glyphs for codes " + std::to_string(first) + "-" + std::to_string(last) +
                    " of the " + std::to_string(opt.firstchar) + "-" + std::to_string(opt.lastchar) +
                    " asked for; the font holds " + std::to_string(first) + "-" + std::to_string(last));

  // The cell holds the font's ascent and descent, widened to the ink of every glyph
  // so that accented capitals and deep descenders are never cut.
  // Extents are 64-bit: a damaged face can place ink anywhere an int reaches.
  long long ascent = ceil_26_6(face->size->metrics.ascender);
  long long descent = ceil_26_6(-face->size->metrics.descender);
  int min_adv = INT_MAX, max_adv = 0, present = 0, tall_code = first, deep_code = first;
  long long min_left = 0, max_right = 0, adv_sum = 0;
  for (int code = first; code <= last; ++code) {
    const Box& b = box_of(code);
    if (!b.present) continue;
    ++present;
    if (b.rows > 0 && b.width > 0) {
      if (b.top > ascent) {
        ascent = b.top;
        tall_code = code;
      }
      if (static_cast<long long>(b.rows) - b.top > descent) {
        descent = static_cast<long long>(b.rows) - b.top;
        deep_code = code;
      }
      min_left = std::min<long long>(min_left, b.left);
      max_right = std::max(max_right, static_cast<long long>(b.left) + b.width);
    }
    min_adv = std::min(min_adv, b.advance);
    max_adv = std::max(max_adv, b.advance);
    adv_sum += b.advance;
  }
  if (ascent < 1) ascent = 1;
  if (descent < 0) descent = 0;
  const long long height = ascent + descent;

  const bool monospaced = min_adv == max_adv;
  const bool fixed = opt.spacing == Spacing::Fixed || (opt.spacing == Spacing::Automatic && monospaced);
  if (opt.spacing == Spacing::Fixed && !monospaced) {
    error = fail("is not monospaced (advances from " + std::to_string(min_adv) + " to " + std::to_string(max_adv) +
                   " pixels), so it cannot be converted with --fixed");
    return false;
  }
  if (fixed && max_adv < 1) {
    error = fail("has a zero advance width");
    return false;
  }
  const std::string limit_text = " larger than a font file holds (" + std::to_string(limits::kMaxCellSide) +
                                 " pixels a side, " + std::to_string(limits::kMaxGlyphBytes) +
                                 " bytes a glyph): choose a smaller --size or --range";
  // The cell's height comes from the tallest and the deepest glyph: a refusal names them.
  const std::string height_text = " (the cell's height: code " + std::to_string(tall_code) + " reaches " +
                                  std::to_string(ascent) + " rows above the baseline, code " +
                                  std::to_string(deep_code) + " " + std::to_string(descent) + " below)";
  if (height > limits::kMaxCellSide) {
    error = fail("its cell would be " + std::to_string(height) + " pixels high" + height_text + "," + limit_text);
    return false;
  }

  FontData& h = header;
  h = FontData{};
  h.height = static_cast<int>(height);
  h.firstchar = first;
  h.lastchar = last;
  h.fixed = fixed;
  h.baseline = static_cast<int>(ascent) - 1;  // the last row of the letters' bodies, as in the built-in fonts
  h.underline = std::min(underline_rows(face.get()), h.height);
  cell_ascent = static_cast<int>(ascent);
  widths.clear();
  pen.clear();
  lost_pixels = 0;
  lost_codes.clear();

  auto too_large = [&](long long w) {
    return w > limits::kMaxCellSide || limits::glyph_bytes(w, h.height) > limits::kMaxGlyphBytes;
  };
  if (fixed) {
    // The cell holds every glyph's ink: the pen moves right by the ink that reaches
    // left of it, and the cell widens by the ink that passes the advance.
    const long long reach_left = opt.clip ? 0 : -min_left;
    const long long reach_right = opt.clip ? 0 : std::max(0LL, max_right - max_adv);
    const long long width = max_adv + reach_left + reach_right;
    if (too_large(width)) {
      error = fail("its cell would be " + std::to_string(width) + " x " + std::to_string(h.height) + " pixels" +
                   height_text + "," + limit_text);
      return false;
    }
    h.width = static_cast<int>(width);
    if (reach_left > 0 || reach_right > 0) {
      std::vector<int> left_codes, right_codes;
      for (int code = first; code <= last; ++code) {
        const Box& b = box_of(code);
        if (!b.present || b.width <= 0 || b.rows <= 0) continue;
        if (b.left < 0) left_codes.push_back(code);
        if (b.left + b.width > max_adv) right_codes.push_back(code);
      }
      std::string why_grown;
      if (reach_left > 0)
        why_grown += "ink reaches " + std::to_string(reach_left) + " pixels left of the pen (codes " +
                     code_list(left_codes) + ")";
      if (reach_right > 0)
        why_grown += std::string(why_grown.empty() ? "" : " and ") + "ink passes the advance by " +
                     std::to_string(reach_right) + " pixels (codes " + code_list(right_codes) + ")";
      notes.push_back("the cell is " + std::to_string(h.width) + " pixels wide, not the advance of " +
                      std::to_string(max_adv) + ", as " + why_grown + "; --clip keeps the advance and cuts that ink");
    }
    for (int code = first; code <= last; ++code) {
      widths.push_back(h.width);
      pen.push_back(static_cast<int>(reach_left));
    }
  } else {
    for (int code = first; code <= last; ++code) {
      // A proportional glyph is widened to its ink (overhangs such as the foot of a
      // "j" would otherwise be lost), which spaces it a little wider than its advance.
      const Box& b = box_of(code);
      const bool inked = b.width > 0 && b.rows > 0;
      const long long left = inked ? std::min(0, b.left) : 0;
      const long long right = inked ? std::max<long long>(b.advance, static_cast<long long>(b.left) + b.width) : b.advance;
      const long long w = std::max(right - left, 0LL);
      if (too_large(w)) {
        error = fail("the glyph of code " + std::to_string(code) + " would be " + std::to_string(w) + " x " +
                       std::to_string(h.height) + " pixels" + height_text + "," + limit_text);
        return false;
      }
      widths.push_back(static_cast<int>(w));
      pen.push_back(static_cast<int>(-left));
    }
    h.width = static_cast<int>((adv_sum + present / 2) / present);
  }
  FontData sized = h;
  sized.name = "x";
  sized.family = "x";
  const uint64_t file_bytes = encode_head(sized, widths).size() + block_bytes(sized, widths);
  if (file_bytes > opt.max_bytes) {
    error = fail("the font would take " + megabytes(file_bytes) + " (" + std::to_string(present) +
                   " glyphs in a cell " + std::to_string(h.height) + " pixels high), over the limit of " +
                   megabytes(opt.max_bytes) + ": choose a smaller --size or --range, or raise --max-megabytes");
    return false;
  }
  if (block_bytes(sized, widths) > limits::kMaxGlyphBlock) {
    error = fail("the glyph block would exceed the 2 GB a font file holds: choose a smaller --size or --range");
    return false;
  }
  return true;
}

bool Converter::glyph(int k, Glyph& out, std::string& error) {
  Impl& m = *impl_;
  const int code = m.header.firstchar + k;
  const int width = m.widths[static_cast<size_t>(k)];
  const int height = m.header.height;
  out.width = width;
  out.bits.assign(static_cast<size_t>(Glyph::row_bytes(width)) * height, 0);
  const Box& planned = m.box_of(code);
  if (!planned.present) return true;
  std::string why;
  auto r = render(m.face.get(), code, m.opt.threshold, true, why);
  if (!r || !(r->box == planned)) {
    error = m.fail(r ? "the glyph of code " + std::to_string(code) + " rendered differently on a second pass" : why);
    return false;
  }
  const Box& b = r->box;
  const int pen = m.pen[static_cast<size_t>(k)];
  const int stride = Glyph::row_bytes(width);
  long lost = 0;
  for (int y = 0; y < b.rows; ++y)
    for (int x = 0; x < b.width; ++x) {
      if (!r->ink[static_cast<size_t>(y) * b.width + x]) continue;
      const long long gx = static_cast<long long>(pen) + b.left + x;
      const long long gy = static_cast<long long>(m.cell_ascent) - b.top + y;
      if (gx < 0 || gx >= width || gy < 0 || gy >= height)
        ++lost;
      else
        out.bits[static_cast<size_t>(gy) * stride + gx / 8] |= static_cast<uint8_t>(0x80 >> (gx % 8));
    }
  if (lost > 0) {
    m.lost_pixels += lost;
    m.lost_codes.push_back(code);
  }
  return true;
}

bool Converter::finish(std::vector<std::string>& notes, std::string& error) {
  Impl& m = *impl_;
  if (m.lost_pixels == 0) return true;
  const std::string what = std::to_string(m.lost_pixels) + " ink pixels of codes " + code_list(m.lost_codes) +
                           " fall outside the " + std::to_string(m.header.width) + "-pixel cell";
  if (!m.opt.clip) {
    error = m.fail(what + ", which was chosen to hold them: the font is not written");
    return false;
  }
  notes.push_back("--clip: " + what + " and were cut");
  return true;
}

}  // namespace fnt
