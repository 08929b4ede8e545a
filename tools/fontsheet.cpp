// bevel-fontsheet: draws every glyph of a .fnt file into a PNG sample sheet: a
// title line in the font itself, then 16 glyphs a row in a grid, each row headed
// by the code of its first column, each cell with its baseline marked.
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/fntfile.h"

namespace {

constexpr const char* kUsage = "usage: bevel-fontsheet [--scale N] FONT.fnt OUTPUT.png\n";

enum Ink : uint8_t { Paper, Glyph, Grid, Label, Baseline };

constexpr png_color kPalette[] = {
    {255, 255, 255}, {0, 0, 0}, {160, 160, 160}, {20, 60, 160}, {255, 200, 200}};

// Hex digits and "x" in 3 x 5 pixels, rows top first, three bits a row.
constexpr uint16_t kDigits[17] = {
    0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9, 0x79CF, 0x79EF, 0x7249, 0x7BEF,
    0x7BCF, 0x2BED, 0x6BAE, 0x3923, 0x6B6E, 0x79E7, 0x79E4, 0x0155};

class Sheet {
 public:
  Sheet(int width, int height) : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, Paper) {}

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
    for (int j = 0; j < 5; ++j)
      for (int i = 0; i < 3; ++i)
        if ((kDigits[index] >> (14 - (j * 3 + i))) & 1) fill(x + i * scale, y + j * scale, scale, scale, Label);
  }

  bool write_png(const std::string& path, std::string& error) const;

 private:
  int width_, height_;
  std::vector<uint8_t> pixels_;
};

bool Sheet::write_png(const std::string& path, std::string& error) const {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = path + ": cannot write: " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info;
  if (ok && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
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
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  if (std::fclose(file) != 0) ok = false;
  if (!ok) {
    error = path + ": cannot write the PNG image";
    std::remove(path.c_str());
  }
  return ok;
}

const fnt::Glyph* glyph_of(const fnt::FontData& font, int code) {
  if (code < font.firstchar || code > font.lastchar) return nullptr;
  return &font.glyphs[static_cast<size_t>(code - font.firstchar)];
}

// The title, in the font's own glyphs where it has them.
std::string title_of(const fnt::FontData& font) {
  return font.name + "  " + font.family + "  " + std::to_string(font.width) + "x" + std::to_string(font.height) +
         (font.fixed ? "  fixed" : "  proportional");
}

int title_width(const fnt::FontData& font, const std::string& title) {
  int w = 0;
  for (unsigned char c : title)
    if (const fnt::Glyph* g = glyph_of(font, c)) w += g->width;
  return w;
}

bool render(const fnt::FontData& font, int scale, const std::string& output, std::string& error) {
  int max_width = 1;
  for (const auto& g : font.glyphs) max_width = std::max(max_width, g.width);
  const int label_scale = std::max(1, std::min(4, font.height * scale / 10));
  const int hex_digits = font.lastchar > 0xFF ? 4 : 2;
  const int margin_w = (2 + hex_digits) * 4 * label_scale + 4;
  const int cell_w = max_width * scale + 3, cell_h = font.height * scale + 3;
  const std::string title = title_of(font);
  const int title_h = font.height * scale + 4;
  const int head_h = 5 * label_scale + 4;
  const int first_row = font.firstchar / 16, last_row = font.lastchar / 16;
  const int rows = last_row - first_row + 1;
  const int width = std::max(margin_w + 16 * cell_w + 1, title_width(font, title) * scale + 4);
  const int height = title_h + head_h + rows * cell_h + 1;
  if (static_cast<long long>(width) * height > 200'000'000LL) {
    error = output + ": the sheet would be too large; use a smaller --scale";
    return false;
  }
  Sheet sheet(width, height);
  int x = 2;
  for (unsigned char c : title)
    if (const fnt::Glyph* g = glyph_of(font, c)) {
      sheet.glyph(*g, font.height, x, 2, scale);
      x += g->width * scale;
    }
  const int grid_y = title_h + head_h;
  for (int col = 0; col < 16; ++col) sheet.digit(col, margin_w + col * cell_w + 2, title_h + 1, label_scale);
  for (int r = 0; r <= rows; ++r) sheet.fill(margin_w, grid_y + r * cell_h, 16 * cell_w + 1, 1, Grid);
  for (int col = 0; col <= 16; ++col) sheet.fill(margin_w + col * cell_w, grid_y, 1, rows * cell_h + 1, Grid);
  for (int r = 0; r < rows; ++r) {
    const int row_code = (first_row + r) * 16, y = grid_y + r * cell_h;
    sheet.digit(0, 2, y + 2, label_scale);
    sheet.digit(16, 2 + 4 * label_scale, y + 2, label_scale);
    for (int d = 0; d < hex_digits; ++d)
      sheet.digit((row_code >> (4 * (hex_digits - 1 - d))) & 0xF, 2 + (2 + d) * 4 * label_scale, y + 2, label_scale);
    for (int col = 0; col < 16; ++col) {
      const fnt::Glyph* g = glyph_of(font, row_code + col);
      if (!g) continue;
      const int cx = margin_w + col * cell_w + 2, cy = y + 2;
      sheet.fill(cx, cy + font.baseline * scale + scale - 1, std::max(g->width, 1) * scale, 1, Baseline);
      sheet.glyph(*g, font.height, cx, cy, scale);
    }
  }
  return sheet.write_png(output, error);
}

}  // namespace

int main(int argc, char** argv) {
  int scale = 1;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--scale" && i + 1 < argc) {
      scale = std::atoi(argv[++i]);
      if (scale < 1 || scale > 16) {
        std::fprintf(stderr, "bevel-fontsheet: --scale needs a factor 1-16\n%s", kUsage);
        return 2;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "bevel-fontsheet: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) {
    std::fprintf(stderr, "bevel-fontsheet: expected a font and an output file\n%s", kUsage);
    return 2;
  }
  fnt::FontData font;
  std::string error;
  if (!fnt::load(files[0], font, error) || !render(font, scale, files[1], error)) {
    std::fprintf(stderr, "bevel-fontsheet: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
