// The font directory "fonts.dir" and the search for the font of a family that
// best fills a character cell.
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "bevel/detail/text.h"
#include "common/le_bytes.h"
#include "common/header_block.h"

namespace {

// The directory, read once and kept for the run. Entries that the search could not
// use are dropped while loading, so every entry here has a height of at least 1, a
// fixed width of at least 1, and NUL-terminated name and family fields.
std::vector<FontDirEntry> fontDB;
int DBsize = 0;
bool loaded = false;

constexpr int kEntrySize = static_cast<int>(sizeof(FontDirEntry));
constexpr int kReadChunk = 256;  // entries read at a time
constexpr long long kNoChoice = 32000;

bool terminated(const char (&field)[16]) { return std::memchr(field, 0, sizeof field) != nullptr; }

// The cost pass divides by the height and the fixed width, and the loader is handed
// the name, so only entries that are safe for both are kept.
bool usable(const FontDirEntry& e) {
  return e.height >= 1 && (e.fixed == 0 || e.width >= 1) && terminated(e.name) && terminated(e.family);
}

// Reads `count` entries, each decoded from its little-endian bytes, keeping only the
// usable ones: storage grows with the entries the file really holds and the search
// can use, so neither a count larger than the file nor a file padded with empty
// entries makes the reader allocate for them. Empty when the file ends early or
// memory runs out.
std::vector<FontDirEntry> read_usable_entries(int handle, int count) {
  const long remaining = _GrFileRemaining(handle);
  if (remaining >= 0 && remaining / kEntrySize < count) return {};
  std::vector<FontDirEntry> entries;
  try {
    std::vector<uint8_t> raw(static_cast<size_t>(kReadChunk) * kEntrySize);
    for (int have = 0; have < count;) {
      const int want = count - have < kReadChunk ? count - have : kReadChunk;
      if (_GrFileRead(handle, raw.data(), want * kEntrySize) != want * kEntrySize) return {};
      for (int i = 0; i < want; ++i) {
        FontDirEntry entry;
        bevel::text::read_header_block(raw.data() + static_cast<size_t>(i) * kEntrySize, &entry);
        if (usable(entry)) entries.push_back(entry);
      }
      have += want;
    }
  } catch (const std::bad_alloc&) {
    return {};
  }
  entries.shrink_to_fit();
  return entries;
}

bool exact_fit(const FontDirEntry& e, int width, int height) {
  return e.height == height && (e.fixed == 0 || e.width == width);
}

bool candidate(const FontDirEntry& e, int width, int height, const char* family) {
  return height >= e.height && (e.fixed == 0 || width >= e.width) && match(family, e.family);
}

long long cost(const FontDirEntry& e, int width, int height, bool magnify) {
  long long h = height, w = width;
  if (!magnify) return (h - e.height) + (e.fixed ? w - e.width : 0);
  long long c = h % e.height + 2 * (h / e.height) - 2;
  if (e.fixed) c += w % e.width + 2 * (w / e.width) - 2;
  return c;
}

// The loaded font may differ from its directory entry; a factor below 1 would
// draw nothing, so the factors never fall below 1.
int factor(int wanted, int size) {
  if (size < 1) return 1;
  int f = wanted / size;
  return f < 1 ? 1 : f;
}

}  // namespace

int load_fontDB() {
  // Once read, the directory stays for the run; a second read would only replace
  // (and lose) the entries already held.
  if (loaded) return 1;
  char fname[GR_DIR_FNAME_SIZE];
  if (_GrGetFname("fonts.dir", _GrFontPath, GR_FONT_ENV, "", fname, sizeof fname) == nullptr) return 0;
  int handle = _GrFileOpen(fname);
  if (handle < 0) return 0;
  unsigned char head[8];
  std::vector<FontDirEntry> entries;
  if (_GrFileRead(handle, head, 8) == 8 && bevel::le::u32(head) == GR_FONTDIR_MAGIC) {
    auto stated = static_cast<int32_t>(bevel::le::u32(head + 4));
    if (stated >= 1 && stated <= INT_MAX / kEntrySize) entries = read_usable_entries(handle, stated);
  }
  _GrFileClose(handle);
  // A directory without one usable entry is treated like an empty one: it fails
  // and is tried again at the next search.
  if (entries.empty()) return 0;
  fontDB = std::move(entries);
  DBsize = static_cast<int>(fontDB.size());
  loaded = true;
  return 1;
}

void _GrUnloadFontDB() {
  std::vector<FontDirEntry>().swap(fontDB);
  DBsize = 0;
  loaded = false;
  _GrNextFontGeneration();
}

int match_aux(const char* alternative, const char* family) {
  const char* a = alternative;
  const char* n = family;
  for (;;) {
    if (*a == ':' || *a == '\0') return *n == '\0';
    if (*a == '?') {
      if (*n == '\0') return 0;
      ++a, ++n;
    } else if (*a == '*') {
      for (; *a == '*' || *a == '?'; ++a) {
        if (*a == '?') {
          if (*n == '\0') return 0;
          ++n;
        }
      }
      if (*a == ':' || *a == '\0') return 1;
      for (const char* s = n; *s != '\0'; ++s)
        if (*s == *a && match_aux(a, s)) return 1;
      return 0;
    } else {
      if (*a != *n) return 0;
      ++a, ++n;
    }
  }
}

int match(const char* pattern, const char* family) {
  if (pattern == nullptr || family == nullptr || *pattern == '\0') return 0;
  for (const char* alt = pattern;;) {
    if (match_aux(alt, family)) return 1;
    alt = std::strchr(alt, ':');
    if (alt == nullptr || alt[1] == '\0') return 0;
    ++alt;
  }
}

TextOption* GrFindBestFont(int width, int height, int magnify, const char* family, TextOption* option) {
  if (!loaded && !load_fontDB()) return nullptr;
  bool magnified = magnify != 0;
  FontDirEntry* chosen = nullptr;
  bool any = false;
  for (int i = 0; i < DBsize; ++i) {
    FontDirEntry& e = fontDB[i];
    e.builtin = candidate(e, width, height, family) ? 1 : 0;
    if (e.builtin == 0) continue;
    any = true;
    if (exact_fit(e, width, height)) {
      chosen = &e;
      magnified = false;
      break;
    }
  }
  if (!any) return nullptr;
  if (chosen == nullptr) {
    long long lowest = kNoChoice;
    for (int i = 0; i < DBsize; ++i) {
      if (fontDB[i].builtin == 0) continue;
      long long c = cost(fontDB[i], width, height, magnified);
      if (c < lowest) {
        lowest = c;
        chosen = &fontDB[i];
      }
    }
    // Every candidate costs 32000 or more: the request is too large for any font.
    if (chosen == nullptr) return nullptr;
  }
  Font* font = GrLoadFont(chosen->name);
  if (font == nullptr) return nullptr;
  // A record made here belongs to the caller, who releases it with _GrFree.
  if (option == nullptr) option = static_cast<TextOption*>(_GrMalloc(sizeof(TextOption)));
  if (option == nullptr) return nullptr;
  *option = TextOption{};
  option->font = font;
  option->xmag = option->ymag = 1;
  if (magnified) {
    option->ymag = factor(height, font->height);
    option->xmag = font->fixed != 0 ? factor(width, font->width) : option->ymag;
  }
  return option;
}
