// bevel-fontsheet: draws every glyph of a .fnt file into a PNG sample sheet: a
// title line in the font itself, then 16 glyphs a row in a grid, each row headed
// by the code of its first column, each cell with its baseline marked.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/fntfile.h"
#include "tools/safefile.h"
#include "tools/toolmain.h"

namespace {

constexpr const char* kUsage =
    "usage: bevel-fontsheet [--scale N] [--range A-B] FONT.fnt OUTPUT.png\n"
    "  draws a sample sheet of the font's glyphs, sixteen to a row\n"
    "  --scale N    enlarge every pixel N times (1-16, default 1)\n"
    "  --range A-B  show only codes A to B (default: all the font has)\n";

// The values are indexes into kPalette, so both lists must keep the same order. Paper has to stay
// 0-based first only as long as the white entry is.
enum Ink : uint8_t { Paper, Glyph, Grid, Label, Baseline };

// One colour per Ink value, in that order; the pixel bytes go into the PNG unchanged and are
// looked up here by the viewer.
constexpr png_color kPalette[] = {
    {255, 255, 255}, {0, 0, 0}, {160, 160, 160}, {20, 60, 160}, {255, 200, 200}};

// Hex digits and "x" in 3 x 5 pixels, rows top first, three bits a row.
constexpr uint16_t kDigits[17] = {
    0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9, 0x79CF, 0x79EF, 0x7249, 0x7BEF,
    0x7BCF, 0x2BED, 0x6BAE, 0x3923, 0x6B6E, 0x79E7, 0x79E4, 0x0155};

class Sheet {
 public:
  // The cast comes before the multiplication so that the product is taken in size_t, not int.
  Sheet(int width, int height) : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, Paper) {}

  // Drawing outside the sheet is dropped, and render() relies on it: a font one row high at scale
  // 1 has cells 4 pixels high but labels 5 high, so the last row's label runs past the bottom
  // edge.
  void set(int x, int y, Ink ink) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[static_cast<size_t>(y) * width_ + x] = ink;
  }
  void fill(int x, int y, int w, int h, Ink ink) {
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) set(x + i, y + j, ink);
  }
  // Each font pixel becomes a scale x scale block.
  void glyph(const fnt::Glyph& g, int height, int x, int y, int scale) {
    for (int j = 0; j < height; ++j)
      for (int i = 0; i < g.width; ++i)
        if (g.at(i, j)) fill(x + i * scale, y + j * scale, scale, scale, Glyph);
  }
  // A small hex label; `index` 16 is "x".
  void digit(int index, int x, int y, int scale) {
    // Bit 14 is the top left pixel and bit 0 the bottom right: row 1, column 2 is bit 14 - 5 = 9.
    for (int j = 0; j < 5; ++j)
      for (int i = 0; i < 3; ++i)
        if ((kDigits[index] >> (14 - (j * 3 + i))) & 1) fill(x + i * scale, y + j * scale, scale, scale, Label);
  }

  // Writes the sheet to `out` (opened by the caller before any work) and commits it.
  bool write_png(fnt::OutputFile& out, const std::string& path, std::string& error) const;

 private:
  bool encode_png(FILE* file) const;

  int width_, height_;
  std::vector<uint8_t> pixels_;
};

// libpng reports errors by longjmp, so nothing here may need unwinding.
bool Sheet::encode_png(FILE* file) const {
  // With null handlers libpng prints its own message to stderr and then jumps back to the setjmp
  // below.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info;
  // setjmp gives 0 on the first pass; a libpng error inside the branch returns here with another
  // value and lands in the else. png and info are set before it and not changed inside, so they
  // still hold after the jump.
  if (ok && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    // Eight bits a pixel match the one byte per pixel in pixels_, so rows need no packing.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width_), static_cast<png_uint_32>(height_), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, kPalette, static_cast<int>(std::size(kPalette)));
    png_write_info(png, info);
    for (int y = 0; y < height_; ++y)
      png_write_row(png, const_cast<png_bytep>(pixels_.data() + static_cast<size_t>(y) * width_));
    png_write_end(png, info);
  } else {
    ok = false;
  }
  // Reached on success and on failure alike, so whichever structures were made are freed.
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  return ok;
}

bool Sheet::write_png(fnt::OutputFile& out, const std::string& path, std::string& error) const {
  // An image that failed part way returns before commit().
  if (!encode_png(out.stream())) {
    error = path + ": cannot write the PNG image";
    return false;
  }
  return out.commit(error);
}

// Returns null outside the font's range, otherwise a pointer into `font`, which must outlive it.
// With firstchar 32, code 65 is glyph 33.
const fnt::Glyph* glyph_of(const fnt::FontData& font, int code) {
  if (code < font.firstchar || code > font.lastchar) return nullptr;
  return &font.glyphs[static_cast<size_t>(code - font.firstchar)];
}

// The title, in the font's own glyphs where it has them.
std::string title_of(const fnt::FontData& font) {
  return font.name + "  " + font.family + "  " + std::to_string(font.width) + "x" + std::to_string(font.height) +
         (font.fixed ? "  fixed" : "  proportional");
}

// Unscaled width. It skips characters the font lacks, just as the drawing loop in render() does,
// so the two must change together.
int64_t title_width(const fnt::FontData& font, const std::string& title) {
  int64_t w = 0;
  // As unsigned char, bytes above 127 become codes 128-255 rather than negative ones.
  for (unsigned char c : title)
    if (const fnt::Glyph* g = glyph_of(font, c)) w += g->width;
  return w;
}

// A code the font draws something for: a glyph with ink, or a proportional glyph
// with a width (a space). Blank cells of a fixed-width font stand for codes the
// source lacked.
bool has_glyph(const fnt::FontData& font, const fnt::Glyph& g) {
  if (!font.fixed && g.width > 0) return true;
  return std::any_of(g.bits.begin(), g.bits.end(), [](uint8_t b) { return b != 0; });
}

// The rows of 16 codes within [first, last] that hold at least one glyph.
std::vector<int> rows_to_show(const fnt::FontData& font, int first, int last) {
  std::vector<int> rows;
  // Codes ascend, so comparing with the last row is enough to avoid duplicates: 0x41 and 0x42 both
  // give row 4.
  for (int code = first; code <= last; ++code) {
    const fnt::Glyph* g = glyph_of(font, code);
    if (g && has_glyph(font, *g) && (rows.empty() || rows.back() != code / 16)) rows.push_back(code / 16);
  }
  return rows;
}

constexpr int64_t kMaxSheetPixels = 200'000'000;

// Works out the layout in 64 bits, refuses an oversized sheet before allocating it, then draws and
// writes. With no rows to show, the sheet still gets its title and column heads.
bool render(const fnt::FontData& font, int scale, int first, int last, fnt::OutputFile& out,
            const std::string& output, std::string& error) {
  // Clamping keeps glyph_of() from returning null in the width loop below. A range wholly outside
  // the font leaves first > last, and the loops over codes do not run.
  first = std::max(first, font.firstchar);
  last = std::min(last, font.lastchar);
  const std::vector<int> rows = rows_to_show(font, first, last);
  int64_t max_width = 1;
  for (int code = first; code <= last; ++code) max_width = std::max<int64_t>(max_width, glyph_of(font, code)->width);
  const int64_t h = font.height, s = scale;
  // A tenth of the scaled glyph height, from 1 to 4: height 16 gives 1 at scale 1 and 4 at scale
  // 3.
  const int label_scale = static_cast<int>(std::clamp<int64_t>(h * s / 10, 1, 4));
  const int hex_digits = last > 0xFF ? 4 : 2;
  // Each label character takes 3 columns and a gap, so "0x" and two digits at label scale 1 need 4
  // * 4 + 4 = 20 pixels.
  const int64_t margin_w = (2 + hex_digits) * 4 * label_scale + 4;
  // The 3 extra pixels are a grid line and a blank pixel on either side of the widest glyph.
  const int64_t cell_w = max_width * s + 3, cell_h = h * s + 3;
  const std::string title = title_of(font);
  const int64_t title_h = h * s + 4;
  const int64_t head_h = 5 * label_scale + 4;
  const int64_t count = static_cast<int64_t>(rows.size());
  // The final 1 closes the grid's right edge. An 8 x 16 font at scale 1 with two-digit codes gives
  // 20 + 16 * 11 + 1 = 197, unless the title is wider.
  const int64_t width = std::max(margin_w + 16 * cell_w + 1, title_width(font, title) * s + 4);
  const int64_t height = title_h + head_h + count * cell_h + 1;
  // Each side is tested first, so the product cannot overflow; past this check both sides also fit
  // an int.
  if (width > kMaxSheetPixels || height > kMaxSheetPixels || width * height > kMaxSheetPixels) {
    error = output + ": the sheet would be " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels, more than the " + std::to_string(kMaxSheetPixels / 1'000'000) + " million a sheet may have: " +
            (scale > 1 ? "use a smaller --scale or " : "") + "show fewer codes with --range";
    return false;
  }
  Sheet sheet(static_cast<int>(width), static_cast<int>(height));
  int x = 2;
  for (unsigned char c : title)
    if (const fnt::Glyph* g = glyph_of(font, c)) {
      sheet.glyph(*g, font.height, x, 2, scale);
      x += g->width * scale;
    }
  const int top = static_cast<int>(title_h), grid_y = static_cast<int>(title_h + head_h);
  const int mw = static_cast<int>(margin_w), cw = static_cast<int>(cell_w), ch = static_cast<int>(cell_h);
  const int n = static_cast<int>(count);
  for (int col = 0; col < 16; ++col) sheet.digit(col, mw + col * cw + 2, top + 1, label_scale);
  // One line more than there are rows, to close the grid at the bottom.
  for (int r = 0; r <= n; ++r) sheet.fill(mw, grid_y + r * ch, 16 * cw + 1, 1, Grid);
  for (int col = 0; col <= 16; ++col) sheet.fill(mw + col * cw, grid_y, 1, n * ch + 1, Grid);
  for (int r = 0; r < n; ++r) {
    const int row_code = rows[static_cast<size_t>(r)] * 16, y = grid_y + r * ch;
    sheet.digit(0, 2, y + 2, label_scale);
    sheet.digit(16, 2 + 4 * label_scale, y + 2, label_scale);
    // Highest digit first: row 0x40 with two digits shifts by 4 for the 4, then by 0 for the 0.
    for (int d = 0; d < hex_digits; ++d)
      sheet.digit((row_code >> (4 * (hex_digits - 1 - d))) & 0xF, 2 + (2 + d) * 4 * label_scale, y + 2, label_scale);
    for (int col = 0; col < 16; ++col) {
      const int code = row_code + col;
      // A row can start before the asked range: with 65-70 the cell of code 64 stays empty even if
      // the font has it.
      const fnt::Glyph* g = code >= first && code <= last ? glyph_of(font, code) : nullptr;
      if (!g) continue;
      const int cx = mw + col * cw + 2, cy = y + 2;
      // Marks the lowest pixel row of the scaled baseline row: baseline 11 at scale 3 is offset
      // 35. It is drawn before the glyph so that ink covers it, and a zero-width glyph still gets
      // a mark.
      sheet.fill(cx, cy + font.baseline * scale + scale - 1, std::max(g->width, 1) * scale, 1, Baseline);
      sheet.glyph(*g, font.height, cx, cy, scale);
    }
  }
  return sheet.write_png(out, output, error);
}

// Values above 0xFF cannot match a short option's character.
enum Option { kScale = 0x101, kRange };

const option kOptions[] = {
    {"scale", required_argument, nullptr, kScale},
    {"range", required_argument, nullptr, kRange},
    {"help", no_argument, nullptr, fnt::kHelp},
    {nullptr, 0, nullptr, 0},
};

int run(int argc, char** argv) {
  int scale = 1, first = 0, last = 0xFFFF;
  auto usage_error = [](const std::string& why) {
    std::fprintf(stderr, "bevel-fontsheet: %s\n%s", why.c_str(), kUsage);
    return 2;
  };
  // An empty result accepts the option; other text says what is wrong with it.
  auto take = [&](int option, const char* value) -> std::string {
    const std::string v = value != nullptr ? value : "";
    if (option == kScale) return fnt::option_int(v, 1, 16, scale) ? "" : "--scale needs a factor 1-16";
    if (option == kRange) return fnt::option_range(v, first, last) ? "" : "--range needs A-B with 0 <= A <= B <= 65535";
    return {};
  };
  std::vector<std::string> files;
  bool help = false;
  if (std::string why = fnt::read_options(argc, argv, "", kOptions, take, &files, &help); !why.empty()) {
    return usage_error(why);
  }
  // Tested before the file count, so --help works without any files.
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (files.size() != 2) return usage_error("expected a font and an output file");
  fnt::FontData font;
  std::string error;
  fnt::OutputFile out;
  // The output is checked before the font is read or the sheet drawn.
  if (!out.open(files[1], error, {files[0]}) || !fnt::load(files[0], font, error) ||
      !render(font, scale, first, last, out, files[1], error)) {
    // The chain stops at the first step that fails, so the later steps do not run.
    std::fprintf(stderr, "bevel-fontsheet: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return fnt::tool_main("bevel-fontsheet", [&] { return run(argc, argv); });
}
