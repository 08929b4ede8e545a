// The built-in fonts: the adapter's 8-pixel-wide glyph tables behind "@:" names.
#include <cstring>

#include "bevel/detail/text.h"

namespace {

struct BuiltinFont {
  const char* name;
  int height;
  int baseline;
  int selector;      // the adapter font service's table selector
  unsigned classes;  // bit n set: offered on adapter class n
  Font record;       // permanent; filled at the first request that finds it empty
};

constexpr unsigned kVgaEgaAndLater = 1u << 0 | 1u << 1 | 1u << 3 | 1u << 4;
constexpr unsigned kVgaAndLater = 1u << 0 | 1u << 3 | 1u << 4;

BuiltinFont builtins[] = {
    {"@:pc8x16.fnt", 16, 11, 6, kVgaAndLater, {}},
    {"@:pc8x14.fnt", 14, 10, 2, kVgaEgaAndLater, {}},
    {"@:pc8x8.fnt", 8, 6, 3, kVgaEgaAndLater, {}},
};

bool offered_on(const BuiltinFont& b, int adapter) {
  return adapter >= 0 && adapter < 32 && (b.classes >> adapter & 1u) != 0;
}

bool fill(BuiltinFont& b) {
  const uint8_t* table = GrFontServiceTable(b.selector);
  if (table == nullptr) return false;
  Font& f = b.record;
  f = Font{};
  f.width = 8;
  f.height = static_cast<int16_t>(b.height);
  f.firstchar = 0;
  f.lastchar = 255;
  f.fixed = 1;
  f.builtin = 1;
  f.baseline = static_cast<int16_t>(b.baseline);
  f.underline = 1;
  std::strncpy(f.name, b.name, sizeof f.name - 1);
  std::strncpy(f.family, "pc", sizeof f.family - 1);
  f.glyphsize = static_cast<int16_t>(b.height);
  f.bitmap = table;
  return true;
}

}  // namespace

Font* GrLoadBIOSFont(const char* name) {
  if (name == nullptr) return nullptr;
  for (BuiltinFont& b : builtins) {
    if (std::strcmp(name, b.name) != 0) continue;
    if (!offered_on(b, GrAdapterType())) return nullptr;
    if (b.record.height == 0 && !fill(b)) return nullptr;
    return &b.record;
  }
  return nullptr;
}
