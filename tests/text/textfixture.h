// Shared helpers of the text layer's tests: a graphics mode on the memory driver,
// pixel read-back, hand-made fonts and font files written by the tests themselves.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <algorithm>
#include <vector>

#include "bevel/kit.h"
#include "bevel/detail/text.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator counts what it holds (its header is not always installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace texttest {

// The bytes the heap holds for the process now, to bound what a reader allocates.
inline size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

// `name` in `dir` made `bytes` long by a hole after what it holds: a sparse file, which
// takes no disk space however long it says it is.
inline void extendSparse(const std::string& path, off_t bytes) {
  ASSERT_EQ(::truncate(path.c_str(), bytes), 0) << path;
}

// A 256-colour screen, cleared to `background`, with the whole screen as clip box.
inline void enterMode(int background = 0) {
  setenv("BEVEL_DRIVER", "memory", 0);
  GrSetMode(6);
  GrSetContext(nullptr);
  GrResetClipBox();
  GrClearScreen(background);
}

// A rectangle of pixels, row by row.
struct Picture {
  int w = 0, h = 0;
  std::vector<int> px;
  int at(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
  bool operator==(const Picture&) const = default;
};

inline Picture grab(int x1, int y1, int x2, int y2) {
  Picture p{x2 - x1 + 1, y2 - y1 + 1, {}};
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) p.px.push_back(GrPixel(x, y));
  return p;
}

inline Picture rotate180(const Picture& p) {
  Picture r{p.w, p.h, std::vector<int>(p.px.rbegin(), p.px.rend())};
  return r;
}

// Quarter turn clockwise: the top row becomes the right column.
inline Picture rotateCW(const Picture& p) {
  Picture r{p.h, p.w, std::vector<int>(p.px.size())};
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) r.px[static_cast<size_t>(x * r.w + (p.h - 1 - y))] = p.at(x, y);
  return r;
}

inline Picture rotateCCW(const Picture& p) { return rotate180(rotateCW(p)); }

// The smallest box holding every pixel that differs from `background`; w = 0 if none.
struct Bounds {
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  bool operator==(const Bounds&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Bounds& b) {
  return os << "(" << b.x1 << "," << b.y1 << ")-(" << b.x2 << "," << b.y2 << ")";
}

inline Bounds paintedBounds(int background = 0) {
  Bounds b{GrMaxX() + 1, GrMaxY() + 1, -1, -1};
  for (int y = 0; y <= GrMaxY(); ++y)
    for (int x = 0; x <= GrMaxX(); ++x)
      if (GrPixel(x, y) != background) {
        b.x1 = std::min(b.x1, x), b.y1 = std::min(b.y1, y);
        b.x2 = std::max(b.x2, x), b.y2 = std::max(b.y2, y);
      }
  if (b.x2 < 0) return Bounds{};
  return b;
}

inline int countPixels(int color) {
  int n = 0;
  for (int y = 0; y <= GrMaxY(); ++y)
    for (int x = 0; x <= GrMaxX(); ++x) n += GrPixel(x, y) == color;
  return n;
}

// A font made in memory from pictures of its glyphs: each glyph is `height`
// strings of '#' (set) and '.' (clear), all of the cell's width for a fixed font.
class HandFont {
 public:
  HandFont(int firstchar, bool fixed, int height, const std::vector<std::vector<std::string>>& glyphs,
           int baseline = 0, int underline = 1) {
    font_.height = static_cast<int16_t>(height);
    font_.firstchar = static_cast<uint16_t>(firstchar);
    font_.lastchar = static_cast<uint16_t>(firstchar + glyphs.size() - 1);
    font_.fixed = fixed;
    font_.baseline = static_cast<int16_t>(baseline);
    font_.underline = static_cast<int16_t>(underline);
    std::vector<size_t> starts;
    int maxw = 0;
    for (const auto& g : glyphs) {
      int w = static_cast<int>(g[0].size());
      maxw = std::max(maxw, w);
      widths_.push_back(static_cast<int16_t>(w));
      starts.push_back(bytes_.size());
      int rowbytes = (w + 7) / 8;
      for (const std::string& row : g) {
        std::vector<uint8_t> r(static_cast<size_t>(rowbytes), 0);
        for (int c = 0; c < w; ++c)
          if (row[static_cast<size_t>(c)] == '#') r[static_cast<size_t>(c / 8)] |= static_cast<uint8_t>(0x80 >> (c % 8));
        bytes_.insert(bytes_.end(), r.begin(), r.end());
      }
    }
    font_.width = static_cast<int16_t>(maxw);
    if (fixed) {
      font_.glyphsize = static_cast<int16_t>((maxw + 7) / 8 * height);
      font_.bitmap = bytes_.data();
    } else {
      font_.minwidth = *std::min_element(widths_.begin(), widths_.end());
      font_.maxwidth = static_cast<int16_t>(maxw);
      font_.widths = widths_.data();
      for (size_t s : starts) glyphs_.push_back(bytes_.data() + s);
      font_.glyphs = glyphs_.data();
    }
  }
  HandFont(const HandFont&) = delete;
  HandFont& operator=(const HandFont&) = delete;
  Font* get() { return &font_; }

 private:
  Font font_{};
  std::vector<uint8_t> bytes_;
  std::vector<int16_t> widths_;
  std::vector<uint8_t*> glyphs_;
};

// A fixed 3 x 4 font of 'A', 'B', 'C', shaped so that no glyph looks the same
// turned or mirrored.
inline const std::vector<std::vector<std::string>>& abcGlyphs() {
  static const std::vector<std::vector<std::string>> g = {
      {"#..", "##.", "#.#", "..."},
      {"###", "#..", "##.", "#.."},
      {".#.", "..#", "###", "#.."},
  };
  return g;
}

// A fixed 8 x 2 font of every byte code (as the built-in fonts are), each glyph
// different: its rows are the bits of the code and of the code ^ 0x5A.
inline uint8_t everyByteRow(int code, int row) { return static_cast<uint8_t>(row == 0 ? code : code ^ 0x5A); }
inline const std::vector<std::vector<std::string>>& everyByteGlyphs() {
  static const std::vector<std::vector<std::string>> g = [] {
    std::vector<std::vector<std::string>> glyphs;
    for (int code = 0; code < 256; ++code) {
      std::vector<std::string> rows;
      for (int r = 0; r < 2; ++r) {
        std::string row;
        for (int c = 0; c < 8; ++c) row += (everyByteRow(code, r) & (0x80 >> c)) != 0 ? '#' : '.';
        rows.push_back(row);
      }
      glyphs.push_back(rows);
    }
    return glyphs;
  }();
  return g;
}
inline Picture everyBytePicture(int code, int fg, int bg) {
  Picture p{8, 2, {}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 8; ++c) p.px.push_back((everyByteRow(code, r) & (0x80 >> c)) != 0 ? fg : bg);
  return p;
}

inline TextOption optionFor(Font* font, int fg, int bg) {
  TextOption o{};
  o.font = font;
  o.xmag = o.ymag = 1;
  o.fgcolor = fg;
  o.bgcolor = bg;
  return o;
}

// ---------------------------------------------------------------------------
// Font files
// ---------------------------------------------------------------------------
// What a .fnt file holds, field by field, for fontFileBytes to write: a good file
// by default, and any field set wrong for the reader to refuse.
struct FontFileDescription {
  uint32_t magic = GR_FONT_MAGIC;
  int width = 8, height = 2;
  int firstchar = 65, lastchar = 66;
  int fixed = 1;
  int baseline = 1, underline = 1;
  std::string name = "test", family = "testfam";
  std::vector<int> widths;  // proportional fonts
  int64_t blocksize = -1;   // -1: what the glyphs take
  std::vector<uint8_t> block;  // empty: glyph bytes 1, 2, 3, ...
};

inline void put16(std::vector<uint8_t>& v, int x) {
  v.push_back(static_cast<uint8_t>(x & 0xFF));
  v.push_back(static_cast<uint8_t>(x >> 8 & 0xFF));
}
inline void put32(std::vector<uint8_t>& v, uint32_t x) {
  put16(v, static_cast<int>(x & 0xFFFF));
  put16(v, static_cast<int>(x >> 16));
}

inline std::vector<uint8_t> fontFileBytes(FontFileDescription s) {
  int count = s.lastchar - s.firstchar + 1;
  if (s.block.empty()) {
    long need = 0;
    if (s.fixed)
      need = (s.width + 7) / 8 * s.height * count;
    else
      for (int w : s.widths) need += (w + 7) / 8 * s.height;
    for (long i = 0; i < need; ++i) s.block.push_back(static_cast<uint8_t>(i + 1));
  }
  if (s.blocksize < 0) s.blocksize = static_cast<int64_t>(s.block.size());
  std::vector<uint8_t> v;
  put32(v, s.magic);
  put32(v, static_cast<uint32_t>(s.blocksize));
  put16(v, s.width), put16(v, s.height), put16(v, s.firstchar), put16(v, s.lastchar);
  put16(v, s.fixed), put16(v, 0), put16(v, s.baseline), put16(v, s.underline);
  char name[16] = {}, family[16] = {};
  std::strncpy(name, s.name.c_str(), 15);
  std::strncpy(family, s.family.c_str(), 15);
  v.insert(v.end(), name, name + 16);
  v.insert(v.end(), family, family + 16);
  if (!s.fixed)
    for (int w : s.widths) put16(v, w);
  v.insert(v.end(), s.block.begin(), s.block.end());
  return v;
}

// A fresh directory for one test's files, removed with everything in it.
class TempDir {
 public:
  // Lower case only: the name rule lower-cases every font path and name.
  TempDir() {
    static int serial = 0;
    path_ = "/tmp/bevel-text-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    FILE* f = std::fopen(file(name).c_str(), "wb");
    ASSERT_NE(f, nullptr) << file(name);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

 private:
  std::string path_;
};

}  // namespace texttest
