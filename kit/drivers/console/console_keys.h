// The console driver's keyboard: evdev key codes through an XKB keymap into the
// kit's key codes (characters in the PC code page, 0x100 + PC scan code for the
// extended keys), the shift state, and the VT switch keys (Ctrl+Alt+Fn).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct xkb_compose_state;
struct xkb_compose_table;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace bevel::kit {

// The XKB rule names of a keyboard.
struct KeyboardNames {
  std::string model, layout, variant, options;
};

// The locale whose compose table the keyboard uses: `word` (compose=LOCALE) when
// given, else the run's locale, else "C".
std::string compose_locale(const std::string& word, const std::string& locale);

// The system's keyboard, from the text of /etc/default/keyboard (XKBMODEL, XKBLAYOUT,
// XKBVARIANT, XKBOPTIONS; quotes optional, comments and other lines ignored).
KeyboardNames parse_keyboard_defaults(std::string_view text);

// `keymap=LAYOUT` over the system's names: "de" or "de(nodeadkeys)" replaces the
// layout and its variant; model and options stay. false with *error for a word
// that is no layout name.
bool apply_keymap_word(std::string_view word, KeyboardNames* names, std::string* error);

// The kit code of a key press whose keysym is `sym` and whose text is `utf32` (0:
// none), with Ctrl held or not; -1 for a key with no code (modifiers, dead keys,
// characters outside the code page).
int kit_key_from_keysym(uint32_t sym, uint32_t utf32, bool ctrl);

// What a key press means to the driver.
struct KeyPress {
  int key = -1;         // kit key code, -1: none
  int switch_to_vt = 0;  // 1..12: Ctrl+Alt+Fn, switch to that virtual terminal
  bool repeats = false;  // held down, it repeats
};

class Keyboard {
 public:
  Keyboard() = default;
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // Compiles the keymap; false with *error naming the names that failed.
  bool load(const KeyboardNames& names, std::string* error);

  // The compose table of a locale ("de_DE.UTF-8"): dead keys and Compose sequences
  // then make their characters. false with *error when the locale has none.
  bool load_compose(const std::string& locale, std::string* error);

  // A key went down or up (evdev code, as libinput reports it). Presses give a code;
  // a press that only begins a compose sequence gives none.
  KeyPress key(uint32_t evdev_code, bool down);

  // M_SHIFT | M_CTRL | M_ALT as they are now.
  int kbstat() const;

  // The lights as the state has them: kCapsLight | kNumLight | kScrollLight.
  static constexpr unsigned kCapsLight = 1, kNumLight = 2, kScrollLight = 4;
  unsigned lights() const;

  // Forgets what is held (after the devices went away, e.g. a VT switch).
  void reset();

 private:
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
  xkb_compose_table* compose_table_ = nullptr;
  xkb_compose_state* compose_ = nullptr;
};

}  // namespace bevel::kit
