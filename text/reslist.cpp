// The loaded-font list: newest first, one entry per resolved file name.
#include <cstring>

#include "bevel/detail/text.h"

namespace {

// One allocation holds the entry and its name, so a single _GrFree releases both. The font is only
// pointed to: dropping an entry leaves the font itself to GrUnloadFont.
struct ResEntry {
  ResEntry* next;
  Font* font;
  char* name;  // the resolved file name, stored right after the entry
};

ResEntry* res_list = nullptr;
unsigned font_generation = 0;

}  // namespace

// Does not look for an entry of the same name: a second one would hide the first from look-ups, so
// GrLoadFont searches the list before it adds.
bool _GrAddToResList(const char* name, Font* font) {
  if (name == nullptr || font == nullptr) return false;
  size_t len = std::strlen(name);
  auto* entry = static_cast<ResEntry*>(_GrMalloc(sizeof(ResEntry) + len + 1));
  if (entry == nullptr) return false;
  entry->next = res_list;
  entry->font = font;
  entry->name = reinterpret_cast<char*>(entry + 1);
  std::memcpy(entry->name, name, len + 1);
  res_list = entry;
  return true;
}

Font* _GrLookupInResList(const char* name) {
  if (name == nullptr) return nullptr;
  for (ResEntry* e = res_list; e != nullptr; e = e->next)
    if (std::strcmp(e->name, name) == 0) return e->font;
  return nullptr;
}

void _GrRemoveFromResList(Font* font) {
  // `link` is the address of the pointer that leads to the entry, so the head and a later entry
  // are unlinked alike.
  for (ResEntry** link = &res_list; *link != nullptr; link = &(*link)->next) {
    if ((*link)->font == font) {
      ResEntry* gone = *link;
      *link = gone->next;
      _GrFree(gone);
      return;
    }
  }
}

unsigned _GrFontGeneration() { return font_generation; }

void _GrNextFontGeneration() { ++font_generation; }
