// A reader of X11 PCF bitmap fonts (gzip-compressed or not) for the tests, written
// apart from the converter (which reads fonts through FreeType), so that comparing
// the two checks the conversion rather than repeating it.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pcf {

struct Glyph {
  int left = 0, right = 0, advance = 0, ascent = 0, descent = 0;  // the PCF metrics
  std::vector<std::string> rows;  // ascent + descent rows of right - left pixels, '#' ink
};

struct Font {
  std::map<int, Glyph> glyphs;  // by code
};

namespace detail {

constexpr uint32_t kMetrics = 1u << 2, kBitmaps = 1u << 3, kEncodings = 1u << 5;
constexpr uint32_t kBigEndian = 1u << 2, kMsbFirst = 1u << 3, kCompressedMetrics = 0x100;

struct Reader {
  const std::vector<uint8_t>& d;
  size_t at;
  bool big = false;
  bool ok = true;
  uint32_t byte(size_t i) {
    if (i >= d.size()) {
      ok = false;
      return 0;
    }
    return d[i];
  }
  uint32_t u32() {
    uint32_t v = big ? byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3)
                     : byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24;
    at += 4;
    return v;
  }
  int s16() {
    uint32_t v = big ? byte(at) << 8 | byte(at + 1) : byte(at) | byte(at + 1) << 8;
    at += 2;
    return static_cast<int16_t>(static_cast<uint16_t>(v));
  }
  int u8() { return static_cast<int>(byte(at++)); }
};

inline bool gunzip(const std::string& path, std::vector<uint8_t>& out) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  uint8_t buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  gzclose(f);
  return n == 0;
}

}  // namespace detail

// False when the file is missing or is not a PCF font this reader understands.
inline bool read(const std::string& path, Font& font) {
  using namespace detail;
  std::vector<uint8_t> d;
  if (!gunzip(path, d) || d.size() < 8 || d[0] != 1 || d[1] != 'f' || d[2] != 'c' || d[3] != 'p') return false;
  Reader toc{d, 4};
  const uint32_t tables = toc.u32();
  std::map<uint32_t, size_t> offset;
  for (uint32_t i = 0; i < tables && toc.ok; ++i) {
    uint32_t type = toc.u32();
    toc.u32();  // format, repeated at the table's start
    toc.u32();  // size
    offset[type] = toc.u32();
  }
  if (!toc.ok || !offset.count(kMetrics) || !offset.count(kBitmaps) || !offset.count(kEncodings)) return false;
  // Each table starts with its format (always little-endian) giving its byte order.
  auto table = [&](uint32_t type, uint32_t& format) {
    Reader r{d, offset[type]};
    format = r.u32();
    r.big = (format & kBigEndian) != 0;
    return r;
  };
  uint32_t format;
  Reader m = table(kMetrics, format);
  std::vector<Glyph> glyphs;
  const bool compressed = (format & kCompressedMetrics) != 0;
  const int count = compressed ? m.s16() : static_cast<int>(m.u32());
  for (int i = 0; i < count && m.ok; ++i) {
    Glyph g;
    if (compressed) {
      g.left = m.u8() - 0x80, g.right = m.u8() - 0x80, g.advance = m.u8() - 0x80;
      g.ascent = m.u8() - 0x80, g.descent = m.u8() - 0x80;
    } else {
      g.left = m.s16(), g.right = m.s16(), g.advance = m.s16(), g.ascent = m.s16(), g.descent = m.s16();
      m.s16();  // attributes
    }
    glyphs.push_back(g);
  }
  Reader b = table(kBitmaps, format);
  const bool msb_first = (format & kMsbFirst) != 0;
  const int pad = 1 << (format & 3), unit = 1 << ((format >> 4) & 3);
  if (static_cast<int>(b.u32()) != count) return false;
  std::vector<uint32_t> starts;
  for (int i = 0; i < count; ++i) starts.push_back(b.u32());
  b.at += 16;  // the bitmap sizes of the four paddings
  const size_t data = b.at;
  for (int i = 0; i < count && b.ok; ++i) {
    Glyph& g = glyphs[static_cast<size_t>(i)];
    const int w = g.right - g.left, h = g.ascent + g.descent;
    const int stride = ((w + 7) / 8 + pad - 1) / pad * pad;
    for (int y = 0; y < h; ++y) {
      std::string row(static_cast<size_t>(std::max(w, 0)), '.');
      for (int x = 0; x < w; ++x) {
        size_t byte_index = static_cast<size_t>(y * stride + x / 8);
        // Bytes swap within a scan unit when the byte order is not the bit order.
        if (unit > 1 && ((format & kBigEndian) != 0) != msb_first)
          byte_index = byte_index / unit * unit + (unit - 1 - byte_index % unit);
        uint32_t v = b.byte(data + starts[static_cast<size_t>(i)] + byte_index);
        int bit = msb_first ? 7 - x % 8 : x % 8;
        if ((v >> bit) & 1) row[static_cast<size_t>(x)] = '#';
      }
      g.rows.push_back(row);
    }
  }
  Reader e = table(kEncodings, format);
  const int min2 = e.s16(), max2 = e.s16(), min1 = e.s16(), max1 = e.s16();
  e.s16();  // default character
  for (int b1 = min1; b1 <= max1; ++b1)
    for (int b2 = min2; b2 <= max2; ++b2) {
      const int index = static_cast<uint16_t>(e.s16());
      if (index != 0xFFFF && index < count) font.glyphs[b1 << 8 | b2] = glyphs[static_cast<size_t>(index)];
    }
  return m.ok && b.ok && e.ok;
}

}  // namespace pcf
