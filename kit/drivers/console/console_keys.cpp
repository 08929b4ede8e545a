// The console driver's keyboard.
#include "kit/drivers/console/console_keys.h"

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include "common/pc_charset.h"
#include "bevel/kit.h"

namespace bevel::kit {
namespace {

// evdev key codes are XKB key codes less 8.
constexpr uint32_t kEvdevOffset = 8;

// Pairs one XKB keysym with the kit code it gives. Several keysyms may share a code: Return and
// KP_Enter both give KEY_ENTER.
struct ExtendedKey {
  uint32_t sym;
  int code;
};

// The keys that have a code of their own whatever the layout. The keypad's keys
// without Num Lock come as their own keysyms and mean the same as the grey keys.
constexpr ExtendedKey kNamedKeys[] = {
    {XKB_KEY_Escape, KEY_ESC},       {XKB_KEY_Return, KEY_ENTER},     {XKB_KEY_KP_Enter, KEY_ENTER},
    {XKB_KEY_BackSpace, KEY_BACKSPACE}, {XKB_KEY_Tab, KEY_TAB},       {XKB_KEY_ISO_Left_Tab, KEY_TAB},
    {XKB_KEY_F1, KEY_F1},            {XKB_KEY_F2, KEY_F2},            {XKB_KEY_F3, KEY_F3},
    {XKB_KEY_F4, KEY_F4},            {XKB_KEY_F5, KEY_F5},            {XKB_KEY_F6, KEY_F6},
    {XKB_KEY_F7, KEY_F7},            {XKB_KEY_F8, KEY_F8},            {XKB_KEY_F9, KEY_F9},
    {XKB_KEY_F10, KEY_F10},          {XKB_KEY_F11, KEY_F11},          {XKB_KEY_F12, KEY_F12},
    {XKB_KEY_Home, KEY_HOME},        {XKB_KEY_End, KEY_END},          {XKB_KEY_Prior, KEY_PGUP},
    {XKB_KEY_Next, KEY_PGDN},        {XKB_KEY_Up, KEY_UP},            {XKB_KEY_Down, KEY_DOWN},
    {XKB_KEY_Left, KEY_LEFT},        {XKB_KEY_Right, KEY_RIGHT},      {XKB_KEY_Insert, KEY_INSERT},
    {XKB_KEY_Delete, KEY_DELETE},    {XKB_KEY_KP_Home, KEY_HOME},     {XKB_KEY_KP_End, KEY_END},
    {XKB_KEY_KP_Prior, KEY_PGUP},    {XKB_KEY_KP_Next, KEY_PGDN},     {XKB_KEY_KP_Up, KEY_UP},
    {XKB_KEY_KP_Down, KEY_DOWN},     {XKB_KEY_KP_Left, KEY_LEFT},     {XKB_KEY_KP_Right, KEY_RIGHT},
    {XKB_KEY_KP_Insert, KEY_INSERT}, {XKB_KEY_KP_Delete, KEY_DELETE},
};

// Strips blanks at both ends, and a carriage return at the end so that files with CRLF line ends
// parse too. The result is a view into the caller's text and lives no longer than it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string unquoted(std::string_view v) {
  v = trim(v);
  // The length test keeps a lone quote from counting as both opening and closing. Only a matching
  // pair is removed, so "de' stays as it is.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return std::string(v);
}

bool layout_char(char c) {
  // The comma lets a list such as us,de through. Brackets, quotes and blanks are not in the set,
  // which apply_keymap_word relies on to refuse malformed words.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == ',';
}

bool layout_name(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!layout_char(c)) return false;
  }
  return true;
}

}  // namespace

std::string compose_locale(const std::string& word, const std::string& locale) {
  if (!word.empty()) return word;
  return locale.empty() ? "C" : locale;
}

KeyboardNames parse_keyboard_defaults(std::string_view text) {
  KeyboardNames names;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // On a last line without a newline, end is npos: substr then takes the rest, and the next
    // statement empties text, which ends the loop.
    std::string_view line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.starts_with("export ")) line = trim(line.substr(7));
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, eq));
    const std::string value = unquoted(line.substr(eq + 1));
    // A later assignment of the same name overwrites an earlier one, as it would in a shell; names
    // not mentioned stay empty.
    if (key == "XKBMODEL") names.model = value;
    if (key == "XKBLAYOUT") names.layout = value;
    if (key == "XKBVARIANT") names.variant = value;
    if (key == "XKBOPTIONS") names.options = value;
  }
  return names;
}

// Splits the word at its first bracket and checks both parts before writing anything, so names is
// untouched on failure. For de(nodeadkeys), open is 2, layout becomes "de" and variant
// "nodeadkeys".
bool apply_keymap_word(std::string_view word, KeyboardNames* names, std::string* error) {
  std::string_view layout = word, variant;
  const size_t open = word.find('(');
  if (open != std::string_view::npos) {
    layout = word.substr(0, open);
    variant = word.substr(open + 1);
    // Catches de( as well as de(x and de(x)y: the stand-alone bracket is no layout character, so
    // the check fails. With de() the variant ends up empty, which layout_name refuses as well.
    if (variant.empty() || variant.back() != ')') variant = "(";  // refused below
    else variant.remove_suffix(1);
  }
  if (!layout_name(layout) || (open != std::string_view::npos && !layout_name(variant))) {
    *error = "bad keymap \"" + std::string(word) + "\" (a layout such as de, or de(nodeadkeys))";
    return false;
  }
  names->layout = layout;
  // A word without brackets clears the variant, because the system's variant belongs to the layout
  // being replaced.
  names->variant = variant;
  return true;
}

// The order matters: named keys win over their text, so Escape or Tab keeps its own code whatever
// utf32 says, and Ctrl with a letter is decided from the keysym before the text is looked at.
// Ctrl+C gives 'c' - 'a' + 1 = 3.
int kit_key_from_keysym(uint32_t sym, uint32_t utf32, bool ctrl) {
  for (const ExtendedKey& k : kNamedKeys) {
    if (k.sym == sym) return k.code;
  }
  // With Ctrl held a letter is its control code, as on any terminal.
  if (ctrl && sym >= XKB_KEY_a && sym <= XKB_KEY_z) return int(sym - XKB_KEY_a) + 1;
  // With Shift or Caps Lock the keysym is the capital, and it gives the same control code as the
  // small letter.
  if (ctrl && sym >= XKB_KEY_A && sym <= XKB_KEY_Z) return int(sym - XKB_KEY_A) + 1;
  const int pc = utf32 == 0 ? 0 : pc_code_of(utf32);
  return pc == 0 ? -1 : pc;
}

// The unref functions accept null, so a keyboard that was never loaded, or has no compose table,
// is destroyed the same way.
Keyboard::~Keyboard() {
  xkb_compose_state_unref(compose_);
  xkb_compose_table_unref(compose_table_);
  xkb_state_unref(state_);
  xkb_keymap_unref(keymap_);
  xkb_context_unref(context_);
}

bool Keyboard::load(const KeyboardNames& names, std::string* error) {
  if (context_ == nullptr) context_ = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  if (context_ == nullptr) {
    *error = "cannot start the keyboard's XKB context";
    return false;
  }
  // A keymap that does not compile is one line of ours, not a page of the compiler's.
  xkb_context_set_log_level(context_, XKB_LOG_LEVEL_CRITICAL);
  // Empty names are passed as null, which makes libxkbcommon use its built-in defaults. The
  // context was created to ignore the XKB environment variables, so these cannot change the
  // result.
  const xkb_rule_names rules = {nullptr, names.model.empty() ? nullptr : names.model.c_str(),
                                names.layout.empty() ? nullptr : names.layout.c_str(),
                                names.variant.empty() ? nullptr : names.variant.c_str(),
                                names.options.empty() ? nullptr : names.options.c_str()};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context_, &rules, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap == nullptr) {
    std::string what = names.layout.empty() ? "us" : names.layout;
    if (!names.variant.empty()) what += "(" + names.variant + ")";
    *error = "no keymap for the layout \"" + what + "\" (is xkb-data installed?)";
    return false;
  }
  // The old keymap is released only once the new one has compiled, so a failed compile leaves the
  // keyboard working as before. The new state starts with nothing held or locked.
  xkb_state_unref(state_);
  xkb_keymap_unref(keymap_);
  keymap_ = keymap;
  state_ = xkb_state_new(keymap_);
  return state_ != nullptr;
}

bool Keyboard::load_compose(const std::string& locale, std::string* error) {
  if (context_ == nullptr) context_ = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  // A missing context yields a null table and so ends in the same error. The previous table is
  // replaced only after this succeeds.
  xkb_compose_table* table =
      context_ != nullptr ? xkb_compose_table_new_from_locale(context_, locale.c_str(), XKB_COMPOSE_COMPILE_NO_FLAGS)
                          : nullptr;
  if (table == nullptr) {
    *error = "no compose table for the locale \"" + locale + "\" (is libx11-data installed?)";
    return false;
  }
  xkb_compose_state_unref(compose_);
  xkb_compose_table_unref(compose_table_);
  compose_table_ = table;
  compose_ = xkb_compose_state_new(table, XKB_COMPOSE_STATE_NO_FLAGS);
  return compose_ != nullptr;
}

namespace {

// The one character of a short UTF-8 text, 0 when it is not exactly one.
uint32_t one_character(const char* s) {
  const auto* u = reinterpret_cast<const unsigned char*>(s);
  if (u[0] == 0) return 0;
  // An ASCII byte counts only if the text ends right after it.
  if (u[0] < 0x80) return u[1] == 0 ? u[0] : 0;
  int extra = u[0] >= 0xF0 ? 3 : u[0] >= 0xE0 ? 2 : u[0] >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0;
  // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 following bytes. For C3
  // A9, 0xC3 & 0x1F is 3, and 3 << 6 | 0x29 gives 0xE9, é.
  uint32_t c = u[0] & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    // A terminating zero fails this test too, so a truncated sequence is never read past its end.
    if ((u[i] & 0xC0) != 0x80) return 0;
    c = c << 6 | (u[i] & 0x3F);
  }
  return u[extra + 1] == 0 ? c : 0;
}

}  // namespace

// Translates with the state as it was before this press, then updates the state. Each path that
// handles an event with a keymap loaded must make that update, or a modifier's press and release
// would no longer match. Releases only update the state and return an empty KeyPress.
KeyPress Keyboard::key(uint32_t evdev_code, bool down) {
  KeyPress press;
  if (state_ == nullptr) return press;
  const xkb_keycode_t code = evdev_code + kEvdevOffset;
  // Modifier keysyms are not accepted by the compose feed, so pressing Shift in mid-sequence
  // leaves the sequence alone and takes the ordinary path below.
  if (down && compose_ != nullptr && xkb_compose_state_feed(compose_, xkb_state_key_get_one_sym(state_, code)) ==
                                         XKB_COMPOSE_FEED_ACCEPTED) {
    switch (xkb_compose_state_get_status(compose_)) {
      case XKB_COMPOSE_COMPOSING:
        // A dead key, or a Compose sequence under way: nothing yet.
        xkb_state_update_key(state_, code, XKB_KEY_DOWN);
        return press;
      case XKB_COMPOSE_CANCELLED:
        // A sequence that leads nowhere: its last key is dropped with it.
        xkb_compose_state_reset(compose_);
        xkb_state_update_key(state_, code, XKB_KEY_DOWN);
        return press;
      case XKB_COMPOSE_COMPOSED: {
        char text[16] = {};
        xkb_compose_state_get_utf8(compose_, text, sizeof text);
        const xkb_keysym_t sym = xkb_compose_state_get_one_sym(compose_);
        xkb_compose_state_reset(compose_);
        // Ctrl is passed as false because the result is composed text. If that text is several
        // characters, one_character gives 0 and only a named keysym can still yield a code. The
        // press is not marked as repeating.
        press.key = kit_key_from_keysym(sym, one_character(text), false);
        xkb_state_update_key(state_, code, XKB_KEY_DOWN);
        return press;
      }
      case XKB_COMPOSE_NOTHING:
        break;
    }
  }
  if (down) {
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(state_, code);
    // The query returns a negative value for a modifier the keymap lacks, hence the comparison
    // with 0 instead of a plain truth test.
    const bool ctrl = xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0;
    const bool alt = xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0;
    if (sym >= XKB_KEY_XF86Switch_VT_1 && sym <= XKB_KEY_XF86Switch_VT_12) {
      // The key stays -1 here, so a switch never also types something. XF86Switch_VT_3 gives 2 + 1
      // = 3.
      press.switch_to_vt = int(sym - XKB_KEY_XF86Switch_VT_1) + 1;
    } else if (ctrl && alt && sym >= XKB_KEY_F1 && sym <= XKB_KEY_F12) {
      // A keymap without the server keys still switches like the text console does.
      press.switch_to_vt = int(sym - XKB_KEY_F1) + 1;
    } else {
      press.key = kit_key_from_keysym(sym, xkb_state_key_get_utf32(state_, code), ctrl);
      // A press without a kit code never repeats, even if the keymap says the key does.
      press.repeats = press.key >= 0 && xkb_keymap_key_repeats(keymap_, code) != 0;
    }
  }
  xkb_state_update_key(state_, code, down ? XKB_KEY_DOWN : XKB_KEY_UP);
  return press;
}

// Effective modifiers include latched and locked ones as well as those physically held.
int Keyboard::kbstat() const {
  if (state_ == nullptr) return 0;
  auto on = [this](const char* name) {
    return xkb_state_mod_name_is_active(state_, name, XKB_STATE_MODS_EFFECTIVE) > 0;
  };
  return (on(XKB_MOD_NAME_SHIFT) ? M_SHIFT : 0) | (on(XKB_MOD_NAME_CTRL) ? M_CTRL : 0) |
         (on(XKB_MOD_NAME_ALT) ? M_ALT : 0);
}

unsigned Keyboard::lights() const {
  if (state_ == nullptr) return 0;
  // A light the keymap does not define gives a negative answer and counts as off.
  auto on = [this](const char* name) { return xkb_state_led_name_is_active(state_, name) > 0; };
  return (on(XKB_LED_NAME_CAPS) ? kCapsLight : 0) | (on(XKB_LED_NAME_NUM) ? kNumLight : 0) |
         (on(XKB_LED_NAME_SCROLL) ? kScrollLight : 0);
}

// Drops any half-typed compose sequence, then builds a fresh state from the same keymap. Locks go
// along with held keys, so lights() afterwards no longer reports an earlier Caps Lock.
void Keyboard::reset() {
  if (compose_ != nullptr) xkb_compose_state_reset(compose_);
  if (keymap_ == nullptr) return;
  xkb_state_unref(state_);
  state_ = xkb_state_new(keymap_);
}

}  // namespace bevel::kit
