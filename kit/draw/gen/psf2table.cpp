// Build-time tool: writes the adapter's 8 x 8, 8 x 14 and 8 x 16 glyph tables, in PC
// code page 437 order, from PSF console fonts that carry a Unicode table.
//
//   psf2table OUT.cpp 8=A.psf.gz[,B.psf.gz...] 14=... 16=...
//
// For each code page position the Unicode character it stands for is looked up in
// the fonts of its size, in the order given; the first font holding it gives the
// glyph, where "holding" means the glyph is drawn for that character: a character
// the font's table lists only after another one for the same glyph is a look-alike,
// taken only when nothing better exists. A few glyphs are drawn here (see
// kHandDrawn). A position still without a glyph stays empty and is named in a
// warning, so a build shows its coverage.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/le_bytes.h"

namespace {

// The Unicode characters of code page 437, with a second choice where fonts differ
// in which of two look-alike characters they carry.
struct Cp437 {
  uint32_t primary, alternate;
};
constexpr std::array<Cp437, 256> kCp437 = [] {
  constexpr uint32_t low[32] = {
      0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640,
      0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193,
      0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
  };
  constexpr uint32_t high[128] = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
      0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
      0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
      0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
      0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
      0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
      0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
      0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
      0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
      0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
  };
  std::array<Cp437, 256> t{};
  for (int i = 0; i < 256; ++i) {
    uint32_t cp = i < 0x20 ? low[i] : i < 0x7F ? static_cast<uint32_t>(i) : i == 0x7F ? 0x2302 : high[i - 0x80];
    t[i] = {cp, 0};
  }
  t[0x10].alternate = 0x25B6;  // pointers drawn as triangles
  t[0x11].alternate = 0x25C0;
  t[0xE1].alternate = 0x03B2;  // sharp s drawn as beta
  t[0xE6].alternate = 0x03BC;  // micro sign / mu
  t[0xEE].alternate = 0x2208;  // epsilon / element of
  t[0xED].alternate = 0x03D5;  // phi
  t[0xF9].alternate = 0x2022;  // bullet operator / bullet
  t[0xFA].alternate = 0x2219;
  t[0xFF].alternate = 0x0020;  // no-break space: a space will do
  return t;
}();

// Drawn here: for the 8 x 8 table, five code page signs no 8-row console font
// carries, and the Greek letters, which the 8-row faces hold only as damaged bitmaps
// (shifted copies of their neighbours); for the 8 x 14 table, the superscript n,
// which the 14-row faces draw as a copyright sign. They take precedence over the fonts.
struct HandDrawn {
  int height;
  int code;
  uint8_t rows[16];
};
constexpr HandDrawn kHandDrawn[] = {
    {8, 0xE0, {0x00, 0x00, 0x76, 0xDC, 0xC8, 0xDC, 0x76, 0x00}},  // alpha
    {8, 0xE2, {0xFC, 0xCC, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0x00}},  // Gamma
    {8, 0xE3, {0x00, 0xFE, 0x6C, 0x6C, 0x6C, 0x6C, 0x6C, 0x00}},  // pi
    {8, 0xE4, {0xFC, 0xCC, 0x60, 0x30, 0x60, 0xCC, 0xFC, 0x00}},  // Sigma
    {8, 0xE5, {0x00, 0x00, 0x7E, 0xD8, 0xD8, 0xD8, 0x70, 0x00}},  // sigma
    {8, 0xE7, {0x00, 0x76, 0xDC, 0x18, 0x18, 0x18, 0x18, 0x00}},  // tau
    {8, 0xE8, {0xFC, 0x30, 0x78, 0xCC, 0xCC, 0x78, 0x30, 0xFC}},  // Phi
    {8, 0xE9, {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0x6C, 0x38, 0x00}},  // Theta
    {8, 0xEA, {0x38, 0x6C, 0xC6, 0xC6, 0x6C, 0x6C, 0xEE, 0x00}},  // Omega
    {8, 0xEB, {0x1C, 0x30, 0x18, 0x7C, 0xCC, 0xCC, 0x78, 0x00}},  // delta
    {8, 0xED, {0x06, 0x0C, 0x7E, 0xDB, 0xDB, 0x7E, 0x60, 0xC0}},  // phi
    {8, 0xEE, {0x38, 0x60, 0xC0, 0xF8, 0xC0, 0x60, 0x38, 0x00}},  // epsilon
    {8, 0x9E, {0xE0, 0x90, 0x94, 0xEE, 0x84, 0x84, 0x83, 0x00}},  // peseta sign
    {8, 0xA9, {0x00, 0x00, 0x00, 0xFE, 0x80, 0x80, 0x00, 0x00}},  // reversed not sign
    {8, 0xEC, {0x00, 0x00, 0x6C, 0x92, 0x92, 0x6C, 0x00, 0x00}},  // infinity
    {8, 0xEF, {0x00, 0x38, 0x44, 0x44, 0x44, 0x44, 0x44, 0x00}},  // intersection
    {8, 0xF0, {0x00, 0xFE, 0x00, 0xFE, 0x00, 0xFE, 0x00, 0x00}},  // identical to
    {14, 0xFC, {0x00, 0x00, 0xD8, 0x6C, 0x6C, 0x6C, 0x6C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},  // superscript n
};

const uint8_t* hand_drawn(int height, int code) {
  for (const HandDrawn& g : kHandDrawn) {
    if (g.height == height && g.code == code) return g.rows;
  }
  return nullptr;
}

struct Font {
  std::string path;
  int height = 0;
  int glyph_bytes = 0;
  std::vector<uint8_t> glyphs;
  std::map<uint32_t, int> index;  // Unicode character -> glyph
  // Characters listed first for their glyph: the glyph is drawn for them. Others
  // listed after it are look-alikes the font offers for characters it lacks.
  std::set<uint32_t> primary;
};

bool fail(const std::string& path, const std::string& what) {
  std::fprintf(stderr, "psf2table: %s: %s\n", path.c_str(), what.c_str());
  return false;
}

bool read_gzip(const std::string& path, std::vector<uint8_t>* out) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (f == nullptr) return fail(path, "cannot open");
  uint8_t buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out->insert(out->end(), buf, buf + n);
  int err = 0;
  const char* msg = gzerror(f, &err);
  bool ok = n == 0 && err == Z_OK;
  std::string why = ok ? "" : msg;
  gzclose(f);
  if (!ok) return fail(path, "cannot read: " + why);
  return true;
}

using bevel::le::u32;

// Decodes one UTF-8 character of a PSF2 Unicode table; false on a malformed one.
bool next_utf8(const std::vector<uint8_t>& d, size_t* i, uint32_t* cp) {
  uint8_t c = d[*i];
  int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
  if (more < 0 || *i + more >= d.size()) return false;
  uint32_t v = more == 0 ? c : c & (0x3F >> more);
  for (int k = 1; k <= more; ++k) {
    if ((d[*i + k] & 0xC0) != 0x80) return false;
    v = v << 6 | (d[*i + k] & 0x3F);
  }
  *i += more + 1;
  *cp = v;
  return true;
}

bool parse_psf1(const std::vector<uint8_t>& d, Font* f) {
  int mode = d[2];
  f->height = f->glyph_bytes = d[3];
  int count = (mode & 1) ? 512 : 256;
  size_t table = 4 + static_cast<size_t>(count) * f->glyph_bytes;
  if (f->height == 0 || d.size() < table) return fail(f->path, "PSF1 file shorter than its glyphs");
  f->glyphs.assign(d.begin() + 4, d.begin() + table);
  if ((mode & 6) == 0) return fail(f->path, "no Unicode table");
  size_t i = table;
  for (int g = 0; g < count; ++g) {
    bool in_sequence = false, first = true;
    for (;;) {
      if (i + 1 >= d.size()) return fail(f->path, "Unicode table cut short at glyph " + std::to_string(g));
      uint32_t v = bevel::le::u16(&d[i]);
      i += 2;
      if (v == 0xFFFF) break;
      if (v == 0xFFFE) {
        in_sequence = true;
      } else if (!in_sequence) {
        if (first) f->primary.insert(v);
        first = false;
        f->index.emplace(v, g);
      }
    }
  }
  return true;
}

bool parse_psf2(const std::vector<uint8_t>& d, Font* f) {
  if (d.size() < 32) return fail(f->path, "PSF2 header cut short");
  uint32_t header = u32(&d[8]), flags = u32(&d[12]), count = u32(&d[16]), bytes = u32(&d[20]);
  uint32_t height = u32(&d[24]), width = u32(&d[28]);
  if (width != 8) return fail(f->path, "glyphs are " + std::to_string(width) + " pixels wide, not 8");
  if (height == 0 || height > 64 || bytes != height || count == 0 || count > 65536)
    return fail(f->path, "implausible PSF2 header");
  uint64_t table = static_cast<uint64_t>(header) + static_cast<uint64_t>(count) * bytes;
  if (d.size() < table) return fail(f->path, "PSF2 file shorter than its glyphs");
  if ((flags & 1) == 0) return fail(f->path, "no Unicode table");
  f->height = static_cast<int>(height);
  f->glyph_bytes = static_cast<int>(bytes);
  f->glyphs.assign(d.begin() + header, d.begin() + static_cast<std::ptrdiff_t>(table));
  size_t i = static_cast<size_t>(table);
  for (uint32_t g = 0; g < count; ++g) {
    bool in_sequence = false, first = true;
    for (;;) {
      if (i >= d.size()) return fail(f->path, "Unicode table cut short at glyph " + std::to_string(g));
      if (d[i] == 0xFF) {
        ++i;
        break;
      }
      if (d[i] == 0xFE) {
        in_sequence = true;
        ++i;
        continue;
      }
      uint32_t cp;
      if (!next_utf8(d, &i, &cp)) return fail(f->path, "malformed UTF-8 in the Unicode table");
      if (in_sequence) continue;
      if (first) f->primary.insert(cp);
      first = false;
      f->index.emplace(cp, static_cast<int>(g));
    }
  }
  return true;
}

bool load_font(const std::string& path, Font* f) {
  std::vector<uint8_t> d;
  if (!read_gzip(path, &d)) return false;
  f->path = path;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) return parse_psf1(d, f);
  if (d.size() >= 4 && d[0] == 0x72 && d[1] == 0xB5 && d[2] == 0x4A && d[3] == 0x86) return parse_psf2(d, f);
  return fail(path, "not a PSF font (bad magic number)");
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::stringstream in(s);
  std::string p;
  while (std::getline(in, p, sep)) parts.push_back(p);
  return parts;
}

std::optional<int> glyph_in(const Font& f, uint32_t cp) {
  auto it = f.index.find(cp);
  if (it == f.index.end()) return std::nullopt;
  return it->second;
}

bool is_blank(const Font& f, int glyph) {
  auto first = f.glyphs.begin() + static_cast<std::ptrdiff_t>(glyph) * f.glyph_bytes;
  return std::all_of(first, first + f.glyph_bytes, [](uint8_t b) { return b == 0; });
}

// One generated table: 256 glyphs of `height` rows, and a comment per code saying
// where its glyph came from when that was not the first font.
struct Table {
  int height = 0;
  std::vector<uint8_t> rows;             // 256 * height
  std::array<std::string, 256> origin;  // empty: the fonts
  int found = 0;

  uint8_t* glyph(int code) { return rows.data() + static_cast<size_t>(code) * height; }
  const uint8_t* glyph(int code) const { return rows.data() + static_cast<size_t>(code) * height; }
};

Table build_table(int height, const std::vector<Font>& fonts) {
  Table t;
  t.height = height;
  t.rows.assign(static_cast<size_t>(256) * height, 0);
  for (int code = 0; code < 256; ++code) {
    uint8_t* glyph = t.glyph(code);
    bool have = code == 0;  // NUL is blank in every font
    // First a glyph drawn by hand here, then one a font draws for the character, and
    // only then a look-alike a font offers for it.
    auto take = [&](bool drawn_for_it) {
      for (uint32_t cp : {kCp437[code].primary, kCp437[code].alternate}) {
        if (cp == 0) continue;
        for (const Font& f : fonts) {
          auto g = glyph_in(f, cp);
          // Some fonts map a character they lack to an empty glyph: not a glyph for it.
          if (!g || (code != ' ' && code != 0xFF && is_blank(f, *g))) continue;
          if (drawn_for_it && f.primary.count(cp) == 0) continue;
          std::copy_n(f.glyphs.begin() + static_cast<std::ptrdiff_t>(*g) * f.glyph_bytes, height, glyph);
          return true;
        }
      }
      return false;
    };
    if (const uint8_t* drawn = have ? nullptr : hand_drawn(height, code)) {
      std::copy_n(drawn, height, glyph);
      have = true;
      t.origin[code] = "drawn by hand in kit/draw/gen/psf2table.cpp";
    }
    if (!have) have = take(true);
    if (!have && take(false)) {
      have = true;
      std::fprintf(stderr, "psf2table: note: 8x%d code %d (U+%04X) takes a look-alike glyph\n", height, code,
                   kCp437[code].primary);
      t.origin[code] = "a font's look-alike";
    }
    if (have) {
      ++t.found;
    } else {
      std::fprintf(stderr, "psf2table: warning: no %dx%d glyph for code %d (U+%04X)\n", 8, height, code,
                   kCp437[code].primary);
    }
  }
  return t;
}

// The box-drawing characters of code page 437, ─│┌ ... ╬ ╫ ╪.
constexpr int kFirstBox = 0xB3, kLastBox = 0xDA;
constexpr int kHorizontal = 0xC4, kDoubleHorizontal = 0xCD;
bool is_box_or_block(int code) { return code >= 0xB0 && code <= 0xDF; }

// The one row a horizontal line glyph inks, or -1.
int line_row(const Table& t, int code) {
  int row = -1;
  for (int y = 0; y < t.height; ++y) {
    if (t.glyph(code)[y] == 0) continue;
    if (row >= 0) return -1;
    row = y;
  }
  return row;
}

// The box-drawing glyphs of `t` redrawn from those of `model` (the 16-row table,
// whose lines join): every model glyph is vertical stems above and below a band of
// three rows (the double line's upper row, the single line's row, the double line's
// lower row), so a glyph of any height is the model's with its stems lengthened or
// shortened around the band, placed on the single line's row of `t`. Frames then
// join in every size: a line of a kind leaves every glyph at the same rows and
// columns. False (with a message) when a table does not have that shape.
bool redraw_box_lines(Table& t, const Table& model) {
  const int band = line_row(model, kHorizontal);
  if (band < 2 || band + 2 >= model.height || model.glyph(kDoubleHorizontal)[band] != 0 ||
      model.glyph(kDoubleHorizontal)[band - 1] == 0 || model.glyph(kDoubleHorizontal)[band + 1] == 0) {
    std::fprintf(stderr, "psf2table: the 8x%d box lines are not a single line between the rows of a double one\n",
                 model.height);
    return false;
  }
  for (int code = kFirstBox; code <= kLastBox; ++code) {
    const uint8_t* g = model.glyph(code);
    for (int y = 0; y < model.height; ++y)
      if ((y < band - 1 && g[y] != g[0]) || (y > band + 1 && g[y] != g[model.height - 1])) {
        std::fprintf(stderr, "psf2table: 8x%d code %d is not stems around the line band\n", model.height, code);
        return false;
      }
  }
  const int row = line_row(t, kHorizontal);
  if (row < 1 || row + 1 >= t.height) {
    std::fprintf(stderr, "psf2table: the 8x%d horizontal line has no room for a double line\n", t.height);
    return false;
  }
  for (int code = kFirstBox; code <= kLastBox; ++code) {
    const uint8_t* g = model.glyph(code);
    uint8_t* out = t.glyph(code);
    for (int y = 0; y < t.height; ++y) out[y] = g[std::clamp(y - row + band, band - 2, band + 2)];
    t.origin[code] = "redrawn from the 8x" + std::to_string(model.height) + " box lines";
  }
  return true;
}

// The glyphs of `t` raised by one row, so that its letters end on the baseline row
// of their font. The box-drawing and block characters, and the few glyphs that
// fill the cell or join the next one up or down (the inverse bullet and circle, the
// two halves of the integral), stay where they are. A glyph with ink in the top row
// loses, instead of that row, the first row that repeats the next one (a stem's
// second row, a blank row below an accent), so no ink of its shape is lost.
void raise_one_row(Table& t) {
  const int h = t.height;
  for (int code = 1; code < 256; ++code) {
    if (is_box_or_block(code) || code == 0x08 || code == 0x0A || code == 0xF4 || code == 0xF5) continue;
    uint8_t* g = t.glyph(code);
    int drop = 0;
    if (g[0] != 0) {
      drop = -1;
      for (int y = 0; y + 1 < h && drop < 0; ++y)
        if (g[y] == g[y + 1]) drop = y;
      if (drop < 0) {
        std::fprintf(stderr, "psf2table: note: 8x%d code %d cannot be raised\n", h, code);
        continue;
      }
    }
    std::copy(g + drop + 1, g + h, g + drop);
    g[h - 1] = 0;
  }
}

void write_table(std::ostream& out, const char* name, const Table& t) {
  out << "const uint8_t " << name << "[256 * " << t.height << "] = {\n";
  for (int code = 0; code < 256; ++code) {
    if (!t.origin[code].empty()) out << "    // code " << code << ": " << t.origin[code] << "\n";
    out << "    ";
    for (int y = 0; y < t.height; ++y) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X,", t.glyph(code)[y]);
      out << hex;
    }
    out << "  // " << code << "\n";
  }
  out << "};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: psf2table OUT.cpp 8=FONT[,FONT...] 14=FONT[,...] 16=FONT[,...]\n");
    return 2;
  }
  std::map<int, std::vector<Font>> by_height;
  std::string inputs;
  for (int a = 2; a < argc; ++a) {
    std::string arg = argv[a];
    size_t eq = arg.find('=');
    int height = eq == std::string::npos ? 0 : std::atoi(arg.substr(0, eq).c_str());
    if (height != 8 && height != 14 && height != 16) {
      std::fprintf(stderr, "psf2table: bad argument \"%s\" (expected 8=, 14= or 16=)\n", arg.c_str());
      return 2;
    }
    for (const std::string& path : split(arg.substr(eq + 1), ',')) {
      Font f;
      if (!load_font(path, &f)) return 1;
      if (f.height != height) {
        fail(path, "glyphs are " + std::to_string(f.height) + " rows high, not " + std::to_string(height));
        return 1;
      }
      by_height[height].push_back(std::move(f));
      inputs += "//   " + path + "\n";
    }
  }
  std::ostringstream out;
  out << "// Generated by kit/draw/gen/psf2table.cpp from:\n"
      << inputs << "// (with the few glyphs the tool draws itself). Do not edit.\n";
  out << "#include \"kit/draw/font_tables.h\"\n\nnamespace bevel::kit {\n\n";
  Table t8 = build_table(8, by_height[8]), t14 = build_table(14, by_height[14]), t16 = build_table(16, by_height[16]);
  // The 16-row faces' box lines join; the 8- and 14-row ones do not. The 14-row
  // letters stand a row below the font's baseline (10), the others on theirs.
  if (!redraw_box_lines(t8, t16) || !redraw_box_lines(t14, t16)) return 1;
  raise_one_row(t14);
  write_table(out, "kFont8x8", t8);
  write_table(out, "kFont8x14", t14);
  write_table(out, "kFont8x16", t16);
  const int f8 = t8.found, f14 = t14.found, f16 = t16.found;
  out << "}  // namespace bevel::kit\n";
  std::ofstream file(argv[1], std::ios::binary);
  file << out.str();
  file.close();
  if (!file) {
    std::fprintf(stderr, "psf2table: %s: cannot write\n", argv[1]);
    return 1;
  }
  std::printf("psf2table: glyphs found for 8x8 %d/256, 8x14 %d/256, 8x16 %d/256\n", f8, f14, f16);
  return 0;
}
