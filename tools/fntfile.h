// The .fnt file as the font tools see it: glyphs unpacked to one byte per pixel,
// written and read with the same checks the text layer's loader relies on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fnt {

struct Glyph {
  int width = 0;               // columns; every row of the font's height
  std::vector<uint8_t> pixels; // width * height, row by row, 1 = foreground

  bool at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] != 0; }
};

struct FontData {
  int width = 0;      // cell width, or the nominal width of a proportional font
  int height = 0;
  int firstchar = 0;
  int lastchar = 0;
  bool fixed = false;
  int baseline = 0;
  int underline = 0;
  std::string name;
  std::string family;
  std::vector<Glyph> glyphs;  // codes firstchar..lastchar
};

constexpr int kMaxNameLength = 15;  // the 16-byte name and family fields end in NUL

// Empty when `name` (lower-case letters, digits, ".", "_", "-") and `family`
// (printable, no ":") fit the 16-byte fields and can be found again by the
// loader and the family patterns; otherwise what is wrong.
std::string check_names(const std::string& name, const std::string& family);

// Empty when the font can be written and loaded back; otherwise what is wrong.
std::string check(const FontData& font);

// Serialised file contents; `font` must pass check().
std::vector<uint8_t> encode(const FontData& font);

// Parses a whole file. On failure returns false and sets `error` to the reason
// (without the file name, which the caller adds).
bool decode(const std::vector<uint8_t>& bytes, FontData& font, std::string& error);

// The 48-byte header block (file offsets 8..55) of a decoded font.
std::vector<uint8_t> header_block(const FontData& font);

// File helpers; `error` names the file and the reason.
bool read_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
bool load(const std::string& path, FontData& font, std::string& error);
bool save(const std::string& path, const FontData& font, std::string& error);

}  // namespace fnt
