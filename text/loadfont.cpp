// Font files: loading by name (once per resolved name) and unloading.
#include <cstring>
#include <limits>

#include "bevel/detail/text.h"
#include "common/le_bytes.h"
#include "common/fnt_limits.h"
#include "common/header_block.h"

namespace {

using bevel::fnt_limits::glyph_bytes;
using bevel::fnt_limits::kMaxGlyphBytes;
using bevel::le::u16;
using bevel::le::u32;

// Fills the header block fields of `f` from the 48 bytes at `b`.
void parse_header_block(const uint8_t* b, Font* f) {
  bevel::text::read_header_block(b, f);
  // Names stay NUL-terminated for every reader, whatever the file holds.
  f->name[sizeof f->name - 1] = '\0';
  f->family[sizeof f->family - 1] = '\0';
  // A file font is always unloadable; only the built-in records are permanent.
  f->builtin = 0;
}

// Header values that drawing relies on to stay inside the glyph block and the
// cell. The glyph block's length is checked once the widths are known.
bool header_is_sound(const Font& f) {
  if (f.lastchar < f.firstchar) return false;
  if (f.height < 1) return false;
  if (f.underline < 0 || f.underline > f.height) return false;
  if (f.fixed) return f.width >= 1 && glyph_bytes(f.width, f.height) <= kMaxGlyphBytes;
  return f.width >= 0;
}

struct OpenFile {
  int handle;
  explicit OpenFile(const char* name) : handle(_GrFileOpen(name)) {}
  ~OpenFile() { _GrFileClose(handle); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  bool read(void* into, long bytes) const {
    return bytes >= 0 && bytes <= 0x7fffffff &&
           (bytes == 0 || _GrFileRead(handle, into, static_cast<int>(bytes)) == bytes);
  }
};

// Whether the glyph block of `blocksize` bytes can be read: the file holds it, and
// it is no shorter than the `needed` bytes its glyphs take.
bool block_fits(const OpenFile& file, uint32_t blocksize, long needed) {
  if (static_cast<long>(blocksize) < needed) return false;
  long remaining = _GrFileRemaining(file.handle);
  return remaining < 0 || static_cast<long>(blocksize) <= remaining;
}

// Reads the glyphs of a glyph block of `blocksize` bytes into memory of their own, or
// null. Only the `needed` bytes the glyphs take are kept: a header may declare a block
// of any size, and a sparse file may even hold it, but what lies past the glyphs is
// never drawn.
uint8_t* read_glyph_block(const OpenFile& file, uint32_t blocksize, long needed) {
  if (!block_fits(file, blocksize, needed)) return nullptr;
  auto* block = static_cast<uint8_t*>(_GrMalloc(needed > 0 ? static_cast<size_t>(needed) : 1));
  if (block == nullptr) return nullptr;
  if (!file.read(block, needed)) {
    _GrFree(block);
    return nullptr;
  }
  return block;
}

// The record and its glyphs share one allocation, sized by the glyphs (as above).
Font* load_fixed(const OpenFile& file, const Font& head, uint32_t blocksize) {
  long count = head.lastchar - head.firstchar + 1;
  long glyphsize = glyph_bytes(head.width, head.height);
  const long needed = glyphsize * count;
  if (!block_fits(file, blocksize, needed)) return nullptr;
  auto* font = static_cast<Font*>(_GrMalloc(sizeof(Font) + static_cast<size_t>(needed)));
  if (font == nullptr) return nullptr;
  auto* block = reinterpret_cast<uint8_t*>(font + 1);
  if (!file.read(block, needed)) {
    _GrFree(font);
    return nullptr;
  }
  *font = head;
  font->glyphsize = static_cast<int16_t>(glyphsize);
  font->bitmap = block;
  return font;
}

// The record, its glyph pointer table and its width table share one allocation.
Font* load_proportional(const OpenFile& file, const Font& head, uint32_t blocksize) {
  long count = head.lastchar - head.firstchar + 1;
  size_t tables = sizeof(uint8_t*) * count + sizeof(int16_t) * count;
  auto* font = static_cast<Font*>(_GrMalloc(sizeof(Font) + tables));
  if (font == nullptr) return nullptr;
  *font = head;
  font->glyphs = reinterpret_cast<uint8_t**>(font + 1);
  font->widths = reinterpret_cast<int16_t*>(font->glyphs + count);

  uint8_t raw[2];
  long needed = 0;
  font->minwidth = std::numeric_limits<int16_t>::max();
  font->maxwidth = 0;
  for (long k = 0; k < count; ++k) {
    if (!file.read(raw, 2)) break;
    int16_t w = static_cast<int16_t>(u16(raw));
    long bytes = glyph_bytes(w, head.height);
    if (w < 0 || bytes > kMaxGlyphBytes) break;
    font->widths[k] = w;
    needed += bytes;
    if (w < font->minwidth) font->minwidth = w;
    if (w > font->maxwidth) font->maxwidth = w;
    if (k + 1 == count) {
      uint8_t* block = read_glyph_block(file, blocksize, needed);
      if (block == nullptr) break;
      uint8_t* glyph = block;
      for (long j = 0; j < count; ++j) {
        font->glyphs[j] = glyph;
        glyph += glyph_bytes(font->widths[j], head.height);
      }
      return font;
    }
  }
  _GrFree(font);
  return nullptr;
}

Font* read_font_file(const char* fname) {
  OpenFile file(fname);
  if (file.handle < 0) return nullptr;
  uint8_t raw[GR_FONT_FILE_HEADER];
  if (!file.read(raw, sizeof raw) || u32(raw) != GR_FONT_MAGIC) return nullptr;
  Font head{};
  parse_header_block(raw + 8, &head);
  if (!header_is_sound(head)) return nullptr;
  uint32_t blocksize = u32(raw + 4);
  return head.fixed ? load_fixed(file, head, blocksize) : load_proportional(file, head, blocksize);
}

// A proportional font's first glyph pointer is the start of its glyph block; a
// fixed font's block lies in the record's own allocation.
void free_font(Font* font) {
  if (!font->fixed) _GrFree(font->glyphs[0]);
  _GrFree(font);
}

}  // namespace

Font* GrLoadFont(const char* name) {
  char fname[GR_FONT_FNAME_SIZE];
  if (_GrGetFname(name, _GrFontPath, GR_FONT_ENV, ".fnt", fname, sizeof fname) == nullptr)
    return nullptr;
  if (fname[0] == '@') {
    if (Font* builtin = GrLoadBIOSFont(fname)) return builtin;
    // No such built-in font here: look for a file of the same name in the path.
    char plain[GR_FONT_FNAME_SIZE];
    if (_GrGetFname(fname + 2, _GrFontPath, GR_FONT_ENV, ".fnt", plain, sizeof plain) == nullptr)
      return nullptr;
    std::memcpy(fname, plain, sizeof fname);
  }
  if (Font* listed = _GrLookupInResList(fname)) return listed;
  Font* font = read_font_file(fname);
  // Unlisted when the entry cannot be had: the font still works, a later load of
  // the name reads the file again.
  if (font != nullptr) _GrAddToResList(fname, font);
  return font;
}

void GrUnloadFont(Font* font) {
  if (font == nullptr || font->builtin) return;
  _GrRemoveFromResList(font);
  free_font(font);
  _GrNextFontGeneration();
}
