// The .fnt file as the font tools see it, written and read with the same checks
// the text layer's loader relies on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fnt {

// One glyph as the file stores it: `height` rows of (width + 7) / 8 bytes, the
// leftmost pixel in the most significant bit.
struct Glyph {
  int width = 0;
  std::vector<uint8_t> bits;

  static int row_bytes(int width) { return (width + 7) / 8; }
  bool at(int x, int y) const {
    return (bits[static_cast<size_t>(y) * row_bytes(width) + static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1;
  }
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
  std::vector<Glyph> glyphs;  // codes firstchar..lastchar (empty for a header alone)
};

constexpr int kMaxNameLength = 15;  // the 16-byte name and family fields end in NUL

// Empty when `name` (lower-case letters, digits, ".", "_", "-") and `family`
// (printable, no ":") fit the 16-byte fields and can be found again by the
// loader and the family patterns; otherwise what is wrong.
std::string check_names(const std::string& name, const std::string& family);

// Empty when a font of these header fields and glyph `widths` (one per code) can
// be written and loaded back; otherwise what is wrong.
std::string check_layout(const FontData& header, const std::vector<int>& widths);

// The bytes of the file before the glyph block: magic, block size, header block
// and, for a proportional font, the width table. `header` must pass check_layout().
std::vector<uint8_t> encode_head(const FontData& header, const std::vector<int>& widths);

// A whole font in memory: its widths, its checks (check_layout() and each glyph's
// bytes) and its file contents.
std::vector<int> widths_of(const FontData& font);
std::string check(const FontData& font);
std::vector<uint8_t> encode(const FontData& font);

// The glyph block's length for these widths.
uint64_t block_bytes(const FontData& header, const std::vector<int>& widths);

// Parses a whole file. On failure returns false and sets `error` to the reason
// (without the file name, which the caller adds).
bool decode(const std::vector<uint8_t>& bytes, FontData& font, std::string& error);

// The 48-byte header block (file offsets 8..55) of a font.
std::vector<uint8_t> header_block(const FontData& font);

// Reads and decodes a .fnt file; `error` names the file and the reason.
bool load(const std::string& path, FontData& font, std::string& error);

}  // namespace fnt
