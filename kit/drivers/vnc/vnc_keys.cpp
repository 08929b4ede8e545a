// The vnc driver's key table.
#include "kit/drivers/vnc/vnc_keys.h"

#include "bevel/kit.h"
#include "common/pc_charset.h"

namespace bevel::kit {
namespace {

struct KeyRow {
  uint32_t keysym;
  int key;
};

// Keysyms of the keys that are no characters, keypad ones as with Num Lock off (a
// viewer sends the keypad digits as KP_0... only when the viewer's Num Lock is on).
constexpr KeyRow kKeys[] = {
    {0xFF1B, KEY_ESC},       {0xFF0D, KEY_ENTER},     {0xFF8D, KEY_ENTER},     {0xFF08, KEY_BACKSPACE},
    {0xFF09, KEY_TAB},       {0xFE20, KEY_TAB},       {0xFFBE, KEY_F1},        {0xFFBF, KEY_F2},
    {0xFFC0, KEY_F3},        {0xFFC1, KEY_F4},        {0xFFC2, KEY_F5},        {0xFFC3, KEY_F6},
    {0xFFC4, KEY_F7},        {0xFFC5, KEY_F8},        {0xFFC6, KEY_F9},        {0xFFC7, KEY_F10},
    {0xFFC8, KEY_F11},       {0xFFC9, KEY_F12},       {0xFF50, KEY_HOME},      {0xFF57, KEY_END},
    {0xFF55, KEY_PGUP},      {0xFF56, KEY_PGDN},      {0xFF52, KEY_UP},        {0xFF54, KEY_DOWN},
    {0xFF51, KEY_LEFT},      {0xFF53, KEY_RIGHT},     {0xFF63, KEY_INSERT},    {0xFFFF, KEY_DELETE},
    {0xFF95, KEY_HOME},      {0xFF9C, KEY_END},       {0xFF9A, KEY_PGUP},      {0xFF9B, KEY_PGDN},
    {0xFF97, KEY_UP},        {0xFF99, KEY_DOWN},      {0xFF96, KEY_LEFT},      {0xFF98, KEY_RIGHT},
    {0xFF9E, KEY_INSERT},    {0xFF9F, KEY_DELETE},
};

struct ModifierRow {
  uint32_t keysym;
  int bit;
};
constexpr ModifierRow kModifiers[] = {
    {0xFFE1, M_SHIFT}, {0xFFE2, M_SHIFT}, {0xFFE3, M_CTRL}, {0xFFE4, M_CTRL},
    {0xFFE9, M_ALT},   {0xFFEA, M_ALT},   {0xFFE7, M_ALT},  {0xFFE8, M_ALT},
};

// The Unicode character a keysym types, or 0: Latin-1 keysyms are their code points,
// 0x1000000 + U is any other character; the keypad's characters are ASCII.
uint32_t character_of(uint32_t keysym) {
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) return keysym;
  if (keysym >= 0x1000020 && keysym <= 0x110FFFF) return keysym - 0x1000000;
  if (keysym >= 0xFFB0 && keysym <= 0xFFB9) return '0' + (keysym - 0xFFB0);  // KP_0..KP_9
  switch (keysym) {
    case 0xFFAA: return '*';
    case 0xFFAB: return '+';
    case 0xFFAD: return '-';
    case 0xFFAE: return '.';
    case 0xFFAF: return '/';
    case 0xFF80: return ' ';
    default: return 0;
  }
}

}  // namespace

bool vnc_modifier_key(uint32_t keysym, bool down, int* held) {
  for (const ModifierRow& m : kModifiers) {
    if (m.keysym != keysym) continue;
    *held = down ? (*held | m.bit) : (*held & ~m.bit);
    return true;
  }
  return false;
}

int vnc_key_code(uint32_t keysym, int held) {
  for (const KeyRow& k : kKeys) {
    if (k.keysym == keysym) return k.key;
  }
  const uint32_t c = character_of(keysym);
  if (c == 0) return -1;
  if ((held & M_CTRL) && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return int((c | 0x20) - 'a') + 1;
  const int code = pc_code_of(c);
  return code > 0 ? code : -1;
}

}  // namespace bevel::kit
