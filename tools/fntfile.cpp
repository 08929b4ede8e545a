/*
 * Converts a font between its in-memory form and the little-endian bytes of a .fnt file. For
 * writing, check_layout judges the header fields and widths, encode_head produces everything ahead
 * of the glyph block, and the glyph bitmaps follow in code order; encode itself tests nothing, so
 * check has to come first. For reading, decode goes through header, width table and block size
 * before it slices out the glyphs. Both directions size a glyph with glyph_bytes, which keeps them
 * agreed on the layout.
 */
#include "tools/fntfile.h"

#include <cstring>

#include "bevel/detail/text.h"
#include "common/le_bytes.h"
#include "common/fnt_limits.h"
#include "tools/safefile.h"

namespace fnt {
namespace {

namespace limits = bevel::fnt_limits;

constexpr size_t kFieldSize = 16;

// Rows are padded to whole bytes: 9 x 16 pixels take 2 bytes a row, 32 in all. Both factors are
// widened before multiplying, so the product cannot overflow int.
uint64_t glyph_bytes(int width, int height) {
  return static_cast<uint64_t>(Glyph::row_bytes(width)) * static_cast<uint64_t>(height);
}

// Low byte first, the order decode expects: 300 goes out as 2C 01. Only the low 16 bits survive,
// so the range has to be checked beforehand.
void put16(std::vector<uint8_t>& out, int value) {
  auto v = static_cast<uint16_t>(value);
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Writes 16 bytes whatever the length, zero-filled after the text. A text of 16 or more characters
// would lose the closing NUL that decode insists on, hence the limit of 15 in check_text.
void put_field(std::vector<uint8_t>& out, const std::string& text) {
  for (size_t i = 0; i < kFieldSize; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

// The loader resolves `name` with the name rule, which lower-cases it and stops at
// white space, so only names that survive that rule unchanged can be found again.
bool valid_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

// ":" separates alternatives in a family pattern, so a family holding one could
// never be matched.
bool valid_family_char(char c) { return c > ' ' && c < 127 && c != ':'; }

std::string check_text(const char* what, const std::string& text, bool (*valid)(char)) {
  if (text.empty()) return std::string(what) + " is empty";
  if (text.size() > static_cast<size_t>(kMaxNameLength))
    return std::string(what) + " \"" + text + "\" is longer than 15 characters";
  for (char c : text)
    if (!valid(c)) return std::string(what) + " \"" + text + "\" holds the character '" + std::string(1, c) + "'";
  return {};
}

// The search is bounded to the field, so an unterminated one comes back as all 16 bytes with
// `terminated` false instead of running on into the next field.
std::string read_field(const uint8_t* p, bool& terminated) {
  const void* nul = std::memchr(p, 0, kFieldSize);
  terminated = nul != nullptr;
  size_t n = terminated ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : kFieldSize;
  return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace

std::string check_names(const std::string& name, const std::string& family) {
  if (auto e = check_text("name", name, valid_name_char); !e.empty()) return e;
  return check_text("family", family, valid_family_char);
}

std::string check_layout(const FontData& font, const std::vector<int>& widths) {
  if (auto e = check_names(font.name, font.family); !e.empty()) return e;
  const int side = limits::kMaxCellSide;
  if (font.height < 1 || font.height > side)
    return "height " + std::to_string(font.height) + " is out of range 1-" + std::to_string(side);
  // A nominal width of 0 is accepted for a proportional font, whose glyphs carry their own widths.
  if (font.width < (font.fixed ? 1 : 0) || font.width > side)
    return "width " + std::to_string(font.width) + " is out of range";
  if (font.firstchar < 0 || font.lastchar > 0xFFFF || font.firstchar > font.lastchar)
    return "character range " + std::to_string(font.firstchar) + "-" + std::to_string(font.lastchar) + " is invalid";
  if (font.baseline < 0 || font.baseline >= font.height) return "baseline lies outside the cell";
  if (font.underline < 0 || font.underline > font.height) return "underline thickness lies outside the cell";
  // Both ends of the range count: codes 32-126 need 95 widths.
  if (widths.size() != static_cast<size_t>(font.lastchar - font.firstchar + 1))
    return "glyph count does not match the character range";
  for (size_t k = 0; k < widths.size(); ++k) {
    const int w = widths[k], code = font.firstchar + static_cast<int>(k);
    // A fixed-width file has no width table, so a glyph of another width could not be restored by
    // decode.
    if (font.fixed && w != font.width) return "a glyph of a fixed-width font differs from the cell width";
    if (w < 0 || w > side || glyph_bytes(w, font.height) > static_cast<uint64_t>(limits::kMaxGlyphBytes))
      return "the glyph of code " + std::to_string(code) + " (" + std::to_string(w) + " x " +
             std::to_string(font.height) + " pixels) is larger than a font file holds";
  }
  if (block_bytes(font, widths) > limits::kMaxGlyphBlock) return "glyph block is too large";
  return {};
}

// The sum needs 64 bits: 65536 glyphs of 32767 x 32767 pixels, the most decode can be asked to add
// up, come to about 8.8e12 bytes.
uint64_t block_bytes(const FontData& font, const std::vector<int>& widths) {
  uint64_t block = 0;
  for (int w : widths) block += glyph_bytes(w, font.height);
  return block;
}

// Eight 16-bit values and two 16-byte fields make the 48 bytes. decode picks them up by fixed
// offset, so the order here and the offsets there must change together.
std::vector<uint8_t> header_block(const FontData& font) {
  std::vector<uint8_t> out;
  put16(out, font.width);
  put16(out, font.height);
  put16(out, font.firstchar);
  put16(out, font.lastchar);
  put16(out, font.fixed ? 1 : 0);
  put16(out, 0);  // built-in flag: never set in files
  put16(out, font.baseline);
  put16(out, font.underline);
  put_field(out, font.name);
  put_field(out, font.family);
  return out;
}

std::vector<uint8_t> encode_head(const FontData& font, const std::vector<int>& widths) {
  std::vector<uint8_t> out;
  put32(out, GR_FONT_MAGIC);
  put32(out, static_cast<uint32_t>(block_bytes(font, widths)));
  auto header = header_block(font);
  out.insert(out.end(), header.begin(), header.end());
  if (!font.fixed)
    for (int w : widths) put16(out, w);
  return out;
}

std::vector<int> widths_of(const FontData& font) {
  std::vector<int> widths;
  widths.reserve(font.glyphs.size());
  for (const Glyph& g : font.glyphs) widths.push_back(g.width);
  return widths;
}

std::string check(const FontData& font) {
  if (auto e = check_layout(font, widths_of(font)); !e.empty()) return e;
  for (const Glyph& g : font.glyphs)
    if (g.bits.size() != glyph_bytes(g.width, font.height)) return "a glyph has the wrong number of bytes";
  return {};
}

std::vector<uint8_t> encode(const FontData& font) {
  std::vector<uint8_t> out = encode_head(font, widths_of(font));
  for (const Glyph& g : font.glyphs) out.insert(out.end(), g.bits.begin(), g.bits.end());
  return out;
}

bool decode(const std::vector<uint8_t>& bytes, FontData& font, std::string& error) {
  using bevel::le::s16;
  using bevel::le::u16;
  using bevel::le::u32;
  const size_t header_size = GR_FONT_FILE_HEADER;
  // The fixed-offset reads below all lie within these bytes: 4 of magic, 4 of block size and 48 of
  // header block.
  if (bytes.size() < header_size) {
    error = "shorter than the 56-byte font header";
    return false;
  }
  const uint8_t* p = bytes.data();
  if (u32(p) != GR_FONT_MAGIC) {
    error = "not a font file (wrong magic number)";
    return false;
  }
  uint32_t block_size = u32(p + 4);
  // Filled in separately and moved to `font` at the very end, so a failed decode leaves the
  // caller's font as it was.
  FontData f;
  // Sizes are read as signed, so a width or height field of 0x8000 or more turns negative and is
  // refused below. The codes are unsigned because they run up to 65535.
  f.width = s16(p + 8);
  f.height = s16(p + 10);
  f.firstchar = u16(p + 12);
  f.lastchar = u16(p + 14);
  f.fixed = s16(p + 16) != 0;
  int builtin = s16(p + 18);
  f.baseline = s16(p + 20);
  f.underline = s16(p + 22);
  bool name_ok = false, family_ok = false;
  f.name = read_field(p + 24, name_ok);
  f.family = read_field(p + 40, family_ok);
  if (!name_ok || !family_ok) {
    error = "name or family is not NUL-terminated";
    return false;
  }
  if (builtin != 0) {
    error = "built-in flag is set";
    return false;
  }
  if (f.height < 1 || (f.fixed && f.width < 1) || f.width < 0 || f.firstchar > f.lastchar) {
    error = "invalid header (width " + std::to_string(f.width) + ", height " + std::to_string(f.height) +
            ", range " + std::to_string(f.firstchar) + "-" + std::to_string(f.lastchar) + ")";
    return false;
  }
  size_t count = static_cast<size_t>(f.lastchar - f.firstchar + 1);
  size_t offset = header_size;
  // For a fixed-width font these copies of the cell width are final; for a proportional one the
  // table overwrites each of them.
  std::vector<int> widths(count, f.width);
  if (!f.fixed) {
    if (bytes.size() < offset + 2 * count) {
      error = "width table is cut short";
      return false;
    }
    for (size_t i = 0; i < count; ++i) {
      widths[i] = s16(p + offset + 2 * i);
      if (widths[i] < 0) {
        error = "negative glyph width";
        return false;
      }
    }
    offset += 2 * count;
  }
  // The widths must account for the stated block size, and the next test ties that size to the
  // bytes present. Together they keep every slice taken in the glyph loop inside the buffer.
  uint64_t need = block_bytes(f, widths);
  if (need != block_size) {
    error = "glyph block size " + std::to_string(block_size) + " does not match the glyphs (" + std::to_string(need) +
            " bytes)";
    return false;
  }
  // The earlier length tests guarantee that offset does not exceed the size, so the unsigned
  // subtraction cannot wrap.
  if (bytes.size() - offset != block_size) {
    error = bytes.size() - offset < block_size ? "glyph block is cut short" : "extra bytes after the glyph block";
    return false;
  }
  f.glyphs.reserve(count);
  for (int w : widths) {
    const size_t n = static_cast<size_t>(glyph_bytes(w, f.height));
    f.glyphs.push_back(Glyph{w, std::vector<uint8_t>(p + offset, p + offset + n)});
    offset += n;
  }
  font = std::move(f);
  return true;
}

bool load(const std::string& path, FontData& font, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!read_file(path, bytes, error)) return false;
  if (!decode(bytes, font, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace fnt
