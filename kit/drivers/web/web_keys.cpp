// The web driver's key table.
#include "kit/drivers/web/web_keys.h"

#include <string>

#include "bevel/kit.h"
#include "common/pc_charset.h"

namespace bevel::kit {
namespace {

struct NamedKey {
  std::string_view name;
  int code;
};

constexpr NamedKey kNamedKeys[] = {
    {"Escape", KEY_ESC},     {"Enter", KEY_ENTER},   {"Backspace", KEY_BACKSPACE}, {"Tab", KEY_TAB},
    {"F1", KEY_F1},          {"F2", KEY_F2},         {"F3", KEY_F3},               {"F4", KEY_F4},
    {"F5", KEY_F5},          {"F6", KEY_F6},         {"F7", KEY_F7},               {"F8", KEY_F8},
    {"F9", KEY_F9},          {"F10", KEY_F10},       {"F11", KEY_F11},             {"F12", KEY_F12},
    {"Home", KEY_HOME},      {"End", KEY_END},       {"PageUp", KEY_PGUP},         {"PageDown", KEY_PGDN},
    {"ArrowUp", KEY_UP},     {"ArrowDown", KEY_DOWN}, {"ArrowLeft", KEY_LEFT},     {"ArrowRight", KEY_RIGHT},
    {"Insert", KEY_INSERT},  {"Delete", KEY_DELETE},
};

}  // namespace

int web_key_code(std::string_view key, int mods) {
  for (const NamedKey& k : kNamedKeys) {
    if (k.name == key) return k.code;
  }
  // Ctrl with a letter gives its control code, as on a terminal; Shift does not
  // change it.
  if ((mods & kWebCtrl) && key.size() == 1) {
    const char c = key[0];
    if (c >= 'a' && c <= 'z') return c - 'a' + 1;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
  }
  // A character names itself; one key press gives one character, so a longer
  // name ("Shift", "Dead", "Unidentified") is no character.
  int codes[2];
  const std::string text(key);
  if (pc_codes_of_utf8(text.c_str(), codes, 2) == 1) {
    const bool one_char = key.size() == 1 || (key.size() == 2 && (uint8_t(key[0]) & 0xE0) == 0xC0);
    if (one_char) return codes[0];
  }
  return -1;
}

int web_shift_state(int mods) {
  return (mods & kWebShift ? M_SHIFT : 0) | (mods & kWebCtrl ? M_CTRL : 0) | (mods & kWebAlt ? M_ALT : 0);
}

}  // namespace bevel::kit
