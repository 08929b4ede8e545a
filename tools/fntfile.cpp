#include "tools/fntfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "bevel/text.h"

namespace fnt {
namespace {

constexpr size_t kFieldSize = 16;

int row_bytes(int width) { return (width + 7) / 8; }

size_t glyph_bytes(int width, int height) {
  return static_cast<size_t>(row_bytes(width)) * static_cast<size_t>(height);
}

void put16(std::vector<uint8_t>& out, int value) {
  auto v = static_cast<uint16_t>(value);
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put_field(std::vector<uint8_t>& out, const std::string& text) {
  for (size_t i = 0; i < kFieldSize; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
int get_u16(const uint8_t* p) { return p[0] | p[1] << 8; }
int get_s16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(get_u16(p))); }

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

std::string read_field(const uint8_t* p, bool& terminated) {
  const void* nul = std::memchr(p, 0, kFieldSize);
  terminated = nul != nullptr;
  size_t n = terminated ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : kFieldSize;
  return std::string(reinterpret_cast<const char*>(p), n);
}

std::vector<uint8_t> pack(const Glyph& glyph, int height) {
  std::vector<uint8_t> out(glyph_bytes(glyph.width, height), 0);
  int stride = row_bytes(glyph.width);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < glyph.width; ++x)
      if (glyph.at(x, y)) out[static_cast<size_t>(y) * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  return out;
}

Glyph unpack(const uint8_t* bits, int width, int height) {
  Glyph glyph;
  glyph.width = width;
  glyph.pixels.assign(static_cast<size_t>(width) * height, 0);
  int stride = row_bytes(width);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      glyph.pixels[static_cast<size_t>(y) * width + x] = (bits[y * stride + x / 8] >> (7 - x % 8)) & 1;
  return glyph;
}

}  // namespace

std::string check_names(const std::string& name, const std::string& family) {
  if (auto e = check_text("name", name, valid_name_char); !e.empty()) return e;
  return check_text("family", family, valid_family_char);
}

std::string check(const FontData& font) {
  if (auto e = check_names(font.name, font.family); !e.empty()) return e;
  if (font.height < 1 || font.height > 4096) return "height " + std::to_string(font.height) + " is out of range 1-4096";
  if (font.width < (font.fixed ? 1 : 0) || font.width > 4096)
    return "width " + std::to_string(font.width) + " is out of range";
  if (font.firstchar < 0 || font.lastchar > 0xFFFF || font.firstchar > font.lastchar)
    return "character range " + std::to_string(font.firstchar) + "-" + std::to_string(font.lastchar) + " is invalid";
  if (font.baseline < 0 || font.baseline >= font.height) return "baseline lies outside the cell";
  if (font.underline < 0 || font.underline > font.height) return "underline thickness lies outside the cell";
  size_t count = static_cast<size_t>(font.lastchar - font.firstchar + 1);
  if (font.glyphs.size() != count) return "glyph count does not match the character range";
  uint64_t block = 0;
  for (const Glyph& g : font.glyphs) {
    if (font.fixed && g.width != font.width) return "a glyph of a fixed-width font differs from the cell width";
    if (g.width < 0 || g.width > 4096) return "a glyph width is out of range";
    if (g.pixels.size() != static_cast<size_t>(g.width) * font.height) return "a glyph has the wrong number of pixels";
    // The loader refuses any glyph over 32767 bytes (a fixed-width font keeps the
    // size in a 16-bit field), proportional ones included.
    if (glyph_bytes(g.width, font.height) > 32767) return "glyphs are too large";
    block += glyph_bytes(g.width, font.height);
  }
  if (block > 0x7FFFFFFF) return "glyph block is too large";
  return {};
}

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

std::vector<uint8_t> encode(const FontData& font) {
  std::vector<uint8_t> block;
  for (const Glyph& g : font.glyphs) {
    auto bits = pack(g, font.height);
    block.insert(block.end(), bits.begin(), bits.end());
  }
  std::vector<uint8_t> out;
  put32(out, GR_FONT_MAGIC);
  put32(out, static_cast<uint32_t>(block.size()));
  auto header = header_block(font);
  out.insert(out.end(), header.begin(), header.end());
  if (!font.fixed)
    for (const Glyph& g : font.glyphs) put16(out, g.width);
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

bool decode(const std::vector<uint8_t>& bytes, FontData& font, std::string& error) {
  const size_t header_size = GR_FONT_FILE_HEADER;
  if (bytes.size() < header_size) {
    error = "shorter than the 56-byte font header";
    return false;
  }
  const uint8_t* p = bytes.data();
  if (get32(p) != GR_FONT_MAGIC) {
    error = "not a font file (wrong magic number)";
    return false;
  }
  uint32_t block_size = get32(p + 4);
  FontData f;
  f.width = get_s16(p + 8);
  f.height = get_s16(p + 10);
  f.firstchar = get_u16(p + 12);
  f.lastchar = get_u16(p + 14);
  f.fixed = get_s16(p + 16) != 0;
  int builtin = get_s16(p + 18);
  f.baseline = get_s16(p + 20);
  f.underline = get_s16(p + 22);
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
  std::vector<int> widths(count, f.width);
  if (!f.fixed) {
    if (bytes.size() < offset + 2 * count) {
      error = "width table is cut short";
      return false;
    }
    for (size_t i = 0; i < count; ++i) {
      widths[i] = get_s16(p + offset + 2 * i);
      if (widths[i] < 0) {
        error = "negative glyph width";
        return false;
      }
    }
    offset += 2 * count;
  }
  uint64_t need = 0;
  for (int w : widths) need += glyph_bytes(w, f.height);
  if (need != block_size) {
    error = "glyph block size " + std::to_string(block_size) + " does not match the glyphs (" + std::to_string(need) +
            " bytes)";
    return false;
  }
  if (bytes.size() - offset != block_size) {
    error = bytes.size() - offset < block_size ? "glyph block is cut short" : "extra bytes after the glyph block";
    return false;
  }
  for (int w : widths) {
    f.glyphs.push_back(unpack(p + offset, w, f.height));
    offset += glyph_bytes(w, f.height);
  }
  font = std::move(f);
  return true;
}

bool read_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  // A directory opens as a stream, and its first read throws from inside the
  // library: it is named as what it is before that.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = path + ": is a directory, not a file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open: " + std::strerror(errno);
    return false;
  }
  try {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    in.setstate(std::ios::badbit);
  }
  if (in.bad()) {
    error = path + ": read error";
    return false;
  }
  return true;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (out) out.close();
  if (!out) {
    error = path + ": cannot write: " + std::strerror(errno);
    std::remove(path.c_str());
    return false;
  }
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

bool save(const std::string& path, const FontData& font, std::string& error) {
  if (auto e = check(font); !e.empty()) {
    error = path + ": " + e;
    return false;
  }
  return write_file(path, encode(font), error);
}

}  // namespace fnt
