#include "tools/ftconvert.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H

namespace fnt {
namespace {

struct LibraryCloser {
  void operator()(FT_Library lib) const { FT_Done_FreeType(lib); }
};
struct FaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using Library = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryCloser>;
using Face = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceCloser>;

// One rendered glyph before it is placed in the cell: ink rows and columns
// relative to the pen position on the baseline.
struct Rendered {
  bool present = false;
  int advance = 0;
  int left = 0;   // first ink column from the pen
  int top = 0;    // ink rows above the baseline
  int width = 0;
  int rows = 0;
  std::vector<uint8_t> ink;  // width * rows
};

int pixels_26_6(FT_Pos v) { return static_cast<int>((v + 32) >> 6); }
int ceil_26_6(FT_Pos v) { return static_cast<int>((v + 63) >> 6); }

std::string strike_list(FT_Face face) {
  std::string list;
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    if (!list.empty()) list += ", ";
    list += std::to_string(face->available_sizes[i].height);
  }
  return list;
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
                          : "has no bitmap strike of " + std::to_string(opt.size) + " pixels (" + strike_list(face) + ")";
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

std::optional<Rendered> render(FT_Face face, int code, int threshold, std::string& error) {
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
  r.present = true;
  r.advance = pixels_26_6(slot->advance.x);
  r.left = slot->bitmap_left;
  r.top = slot->bitmap_top;
  r.width = static_cast<int>(bm.width);
  r.rows = static_cast<int>(bm.rows);
  // A damaged face can give a glyph a size but no pixels: it then has no ink.
  if (bm.buffer == nullptr) r.width = r.rows = 0;
  r.ink.assign(static_cast<size_t>(r.width) * r.rows, 0);
  // A grey level of 0 never counts as ink, whatever the threshold.
  const int cut = std::max(threshold, 1);
  for (int y = 0; y < r.rows; ++y) {
    const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
    for (int x = 0; x < r.width; ++x) {
      bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x / 8] >> (7 - x % 8)) & 1 : row[x] >= cut;
      r.ink[static_cast<size_t>(y) * r.width + x] = on ? 1 : 0;
    }
  }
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

// Copies the ink of `r` into `glyph`, with the pen at column `pen_x` and the
// baseline below row `ascent - 1`; ink outside the glyph is dropped and counted.
int place(const Rendered& r, Glyph& glyph, int height, int ascent, int pen_x) {
  int dropped = 0;
  for (int y = 0; y < r.rows; ++y)
    for (int x = 0; x < r.width; ++x) {
      if (!r.ink[static_cast<size_t>(y) * r.width + x]) continue;
      int gx = pen_x + r.left + x, gy = ascent - r.top + y;
      if (gx < 0 || gx >= glyph.width || gy < 0 || gy >= height)
        ++dropped;
      else
        glyph.pixels[static_cast<size_t>(gy) * glyph.width + gx] = 1;
    }
  return dropped;
}

Glyph blank(int width, int height) {
  Glyph g;
  g.width = width;
  g.pixels.assign(static_cast<size_t>(width) * height, 0);
  return g;
}

}  // namespace

bool convert(const ConvertOptions& opt, FontData& font, std::string& error) {
  auto fail = [&](const std::string& why) {
    error = opt.input + ": " + why;
    return false;
  };
  if (FILE* probe = std::fopen(opt.input.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    return fail(std::string("cannot open: ") + std::strerror(errno));
  }
  FT_Library raw_lib = nullptr;
  if (FT_Init_FreeType(&raw_lib) != 0) return fail("cannot start FreeType");
  Library lib(raw_lib);
  FT_Face raw_face = nullptr;
  if (FT_New_Face(lib.get(), opt.input.c_str(), 0, &raw_face) != 0) return fail("not a font that FreeType can read");
  Face face(raw_face);
  std::string why;
  if (!select_size(face.get(), opt, why) || !select_charmap(face.get(), why)) return fail(why);

  std::vector<Rendered> rendered;
  for (int code = opt.firstchar; code <= opt.lastchar; ++code) {
    auto r = render(face.get(), code, opt.threshold, why);
    if (!r) return fail(why);
    rendered.push_back(std::move(*r));
  }

  // The cell holds the font's ascent and descent, widened to the ink of every glyph
  // so that accented capitals and deep descenders are never cut.
  int ascent = ceil_26_6(face->size->metrics.ascender);
  int descent = ceil_26_6(-face->size->metrics.descender);
  int min_adv = 1 << 30, max_adv = 0, present = 0;
  long adv_sum = 0;
  for (const Rendered& r : rendered) {
    if (!r.present) continue;
    ++present;
    if (r.rows > 0) {
      ascent = std::max(ascent, r.top);
      descent = std::max(descent, r.rows - r.top);
    }
    min_adv = std::min(min_adv, r.advance);
    max_adv = std::max(max_adv, r.advance);
    adv_sum += r.advance;
  }
  if (present == 0)
    return fail("has no glyphs for codes " + std::to_string(opt.firstchar) + "-" + std::to_string(opt.lastchar));
  if (ascent < 1) ascent = 1;
  if (descent < 0) descent = 0;
  const int height = ascent + descent;

  bool monospaced = min_adv == max_adv;
  bool fixed = opt.spacing == Spacing::Fixed || (opt.spacing == Spacing::Automatic && monospaced);
  if (opt.spacing == Spacing::Fixed && !monospaced)
    return fail("is not monospaced (advances from " + std::to_string(min_adv) + " to " + std::to_string(max_adv) +
                " pixels), so it cannot be converted with --fixed");
  if (fixed && max_adv < 1) return fail("has a zero advance width");

  FontData out;
  out.height = height;
  out.firstchar = opt.firstchar;
  out.lastchar = opt.lastchar;
  out.fixed = fixed;
  out.baseline = ascent - 1;  // the last row of the letters' bodies, as in the built-in fonts
  out.underline = std::min(underline_rows(face.get()), height);
  out.width = fixed ? max_adv : static_cast<int>((adv_sum + present / 2) / present);
  // Metrics past what a .fnt file can hold are refused before any glyph is built:
  // a face can claim cells large enough to take gigabytes.
  constexpr int kMaxCell = 4096;
  constexpr long kMaxGlyphBytes = 32767;  // what the loader takes for one glyph
  auto too_large = [&](int w) { return w > kMaxCell || static_cast<long>(w + 7) / 8 * height > kMaxGlyphBytes; };
  if (height > kMaxCell || too_large(out.width) || too_large(max_adv))
    return fail("its glyph cell (" + std::to_string(out.width) + " x " + std::to_string(height) +
                " pixels) is larger than a font file can hold (" + std::to_string(kMaxCell) +
                " pixels a side, 32767 bytes a glyph)");

  int dropped = 0;
  for (const Rendered& r : rendered) {
    if (!r.present) {
      out.glyphs.push_back(blank(out.width, height));
      continue;
    }
    if (fixed) {
      out.glyphs.push_back(blank(out.width, height));
      dropped += place(r, out.glyphs.back(), height, ascent, 0);
      continue;
    }
    // A proportional glyph is widened to its ink (overhangs such as the foot of a
    // "j" would otherwise be lost), which spaces it a little wider than its advance.
    int left = r.width > 0 ? std::min(0, r.left) : 0;
    int right = r.width > 0 ? std::max(r.advance, r.left + r.width) : r.advance;
    if (too_large(right - left))
      return fail("a glyph is too wide for a font file (" + std::to_string(right - left) + " pixels)");
    out.glyphs.push_back(blank(std::max(right - left, 0), height));
    dropped += place(r, out.glyphs.back(), height, ascent, -left);
  }
  if (dropped > 0)
    std::fprintf(stderr, "%s: note: %d ink pixels fall outside the fixed cell and were dropped\n",
                 opt.input.c_str(), dropped);
  font.width = out.width;
  font.height = out.height;
  font.firstchar = out.firstchar;
  font.lastchar = out.lastchar;
  font.fixed = out.fixed;
  font.baseline = out.baseline;
  font.underline = out.underline;
  font.glyphs = std::move(out.glyphs);
  return true;
}

}  // namespace fnt
