// The console driver's keyboard: evdev key codes through real XKB keymaps (xkb-data)
// into the kit's key codes, and the system's keyboard settings.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <string>

#include "kit/drivers/console/console_keys.h"
#include "bevel/kit.h"

namespace {

using namespace bevel::kit;

// evdev key codes (linux/input-event-codes.h, whose macros the kit's names shadow).
enum Evdev : uint32_t {
  // These number places on the keyboard, not letters: ev_y types 'y' under "us" and 'z' under
  // "de".
  ev_esc = 1, ev_1 = 2, ev_2 = 3, ev_minus = 12, ev_backspace = 14, ev_tab = 15, ev_q = 16, ev_y = 21,
  ev_enter = 28, ev_lctrl = 29, ev_a = 30, ev_semicolon = 39, ev_grave = 41, ev_lshift = 42, ev_lalt = 56,
  ev_f1 = 59, ev_f2 = 60, ev_numlock = 69, ev_kp7 = 71, ev_f12 = 88, ev_kpenter = 96, ev_ralt = 100,
  ev_home = 102, ev_up = 103, ev_pgup = 104, ev_left = 105, ev_right = 106, ev_end = 107, ev_down = 108,
  ev_pgdn = 109, ev_insert = 110, ev_delete = 111, ev_space = 57, ev_capslock = 58, ev_scrolllock = 70,
  ev_equal = 13, ev_e = 18,
};

// A failed load is recorded as a failure but does not stop the test, which then runs on with the
// same k.
Keyboard& loaded(Keyboard& k, const char* layout) {
  KeyboardNames names;
  names.layout = layout;
  std::string error;
  EXPECT_TRUE(k.load(names, &error)) << error;
  return k;
}

// Presses the keys in order, releases them in reverse; the last press's result.
KeyPress chord(Keyboard& k, std::initializer_list<uint32_t> keys, int* kbstat = nullptr) {
  KeyPress last;
  for (uint32_t key : keys) {
    // Read before each press, so in the end it holds the modifiers in force when the last key went
    // down: M_SHIFT for Shift+A, but 0 for Shift alone.
    if (kbstat != nullptr) *kbstat = k.kbstat();
    last = k.key(key, true);
  }
  // Leaves no key held, so the next chord starts without modifiers. Locks and a dead-key sequence
  // under way outlast the release, and later tests build on that.
  for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) k.key(*it, false);
  return last;
}

// Ctrl+A gives the control code 1, while Alt leaves 'a' as it is and shows in kbstat instead. One
// keyboard serves all the rows, so each chord must leave no modifier behind.
TEST(ConsoleKeys, UsLayoutGivesTheKitCodes) {
  Keyboard k;
  loaded(k, "us");
  struct Row {
    std::initializer_list<uint32_t> keys;
    int key;
    int kbstat;
  };
  const Row rows[] = {
      {{ev_a}, 'a', 0},
      {{ev_lshift, ev_a}, 'A', M_SHIFT},
      {{ev_lshift, ev_1}, '!', M_SHIFT},
      {{ev_lctrl, ev_a}, 1, M_CTRL},
      {{ev_lalt, ev_a}, 'a', M_ALT},
      {{ev_esc}, KEY_ESC, 0},
      {{ev_enter}, KEY_ENTER, 0},
      {{ev_kpenter}, KEY_ENTER, 0},
      {{ev_backspace}, KEY_BACKSPACE, 0},
      {{ev_tab}, KEY_TAB, 0},
      {{ev_lshift, ev_tab}, KEY_TAB, M_SHIFT},
      {{ev_f1}, KEY_F1, 0},
      {{ev_f12}, KEY_F12, 0},
      {{ev_home}, KEY_HOME, 0},
      {{ev_end}, KEY_END, 0},
      {{ev_pgup}, KEY_PGUP, 0},
      {{ev_pgdn}, KEY_PGDN, 0},
      {{ev_up}, KEY_UP, 0},
      {{ev_down}, KEY_DOWN, 0},
      {{ev_left}, KEY_LEFT, 0},
      {{ev_right}, KEY_RIGHT, 0},
      {{ev_insert}, KEY_INSERT, 0},
      {{ev_delete}, KEY_DELETE, 0},
      {{ev_lshift, ev_up}, KEY_UP, M_SHIFT},
      {{ev_kp7}, KEY_HOME, 0},  // Num Lock off: the keypad moves
      {{ev_lshift}, -1, 0},     // a modifier alone has no code
  };
  for (const Row& r : rows) {
    // No row expects -1, so a chord that never wrote the state would fail.
    int kbstat = -1;
    const KeyPress press = chord(k, r.keys, &kbstat);
    EXPECT_EQ(press.key, r.key) << "keys starting " << *r.keys.begin() << ", ending " << *(r.keys.end() - 1);
    EXPECT_EQ(kbstat, r.kbstat) << "keys ending " << *(r.keys.end() - 1);
    EXPECT_EQ(press.switch_to_vt, 0);
  }
  // Num Lock on: the keypad types digits.
  chord(k, {ev_numlock});
  // Num Lock outlasts its own release, so the key that gave KEY_HOME in the table now types a
  // digit.
  EXPECT_EQ(chord(k, {ev_kp7}).key, '7');
}

// A switch reports the terminal's number and -1 as the key, so the function key is not delivered
// as well.
TEST(ConsoleKeys, CtrlAltFunctionKeysSwitchTerminals) {
  Keyboard k;
  loaded(k, "us");
  const KeyPress f2 = chord(k, {ev_lctrl, ev_lalt, ev_f2});
  EXPECT_EQ(f2.switch_to_vt, 2);
  EXPECT_EQ(f2.key, -1);
  EXPECT_EQ(chord(k, {ev_lctrl, ev_lalt, ev_f1}).switch_to_vt, 1);
  // Without both, F1 is a key.
  EXPECT_EQ(chord(k, {ev_lalt, ev_f1}).key, KEY_F1);
  EXPECT_EQ(chord(k, {ev_lalt, ev_f1}).switch_to_vt, 0);
}

TEST(ConsoleKeys, HeldKeysRepeatButModifiersDoNot) {
  Keyboard k;
  loaded(k, "us");
  EXPECT_TRUE(chord(k, {ev_a}).repeats);
  EXPECT_TRUE(chord(k, {ev_down}).repeats);
  EXPECT_FALSE(chord(k, {ev_lshift}).repeats);
}

// Codes are single bytes of the kit's code page, not Unicode: ö is 0x94, where Unicode has 0xF6.
// No compose table is loaded in this test.
TEST(ConsoleKeys, GermanLayoutGivesItsLettersInTheCodePage) {
  Keyboard k;
  loaded(k, "de");
  EXPECT_EQ(chord(k, {ev_y}).key, 'z');
  EXPECT_EQ(chord(k, {ev_semicolon}).key, 0x94);  // ö
  EXPECT_EQ(chord(k, {ev_minus}).key, 0xE1);      // ß
  EXPECT_EQ(chord(k, {ev_lshift, ev_2}).key, '"');
  EXPECT_EQ(chord(k, {ev_ralt, ev_q}).key, '@');  // AltGr
  EXPECT_EQ(chord(k, {ev_grave}).key, -1);        // a dead key types nothing by itself
}

TEST(ConsoleKeys, DeadKeysComposeThroughTheLocalesTable) {
  Keyboard k;
  loaded(k, "de");
  std::string error;
  // The composed characters below all need the table, so the test stops if it cannot be loaded.
  ASSERT_TRUE(k.load_compose("en_US.UTF-8", &error)) << error;
  // German: the key left of 1 is dead_circumflex, the one left of Backspace dead_acute.
  EXPECT_EQ(chord(k, {ev_grave}).key, -1);
  EXPECT_EQ(chord(k, {ev_a}).key, 0x83);  // â
  EXPECT_EQ(chord(k, {ev_equal}).key, -1);
  EXPECT_EQ(chord(k, {ev_e}).key, 0x82);  // é
  EXPECT_EQ(chord(k, {ev_equal}).key, -1);
  // Shift goes down between the dead key and E. It must not end the sequence, or this would give a
  // plain 'E'.
  EXPECT_EQ(chord(k, {ev_lshift, ev_e}).key, 0x90);  // É
  // A dead key and the space bar: the accent itself.
  EXPECT_EQ(chord(k, {ev_grave}).key, -1);
  EXPECT_EQ(chord(k, {ev_space}).key, '^');
  // A sequence that leads nowhere types nothing; the next key is itself again.
  EXPECT_EQ(chord(k, {ev_grave}).key, -1);
  // The key that breaks a sequence is swallowed along with the dead key.
  EXPECT_EQ(chord(k, {ev_q}).key, -1);
  EXPECT_EQ(chord(k, {ev_a}).key, 'a');
  // A VT switch (reset) forgets a sequence under way.
  EXPECT_EQ(chord(k, {ev_equal}).key, -1);
  // Without the reset, the E that follows would complete the acute accent and give 0x82.
  k.reset();
  EXPECT_EQ(chord(k, {ev_e}).key, 'e');
}

// Each chord presses and releases a lock key once, which toggles its light. The lights are bits,
// so two locks at once give both values joined by OR.
TEST(ConsoleKeys, TheLockLightsFollowTheState) {
  Keyboard k;
  loaded(k, "us");
  EXPECT_EQ(k.lights(), 0u);
  chord(k, {ev_capslock});
  EXPECT_EQ(k.lights(), Keyboard::kCapsLight);
  EXPECT_EQ(chord(k, {ev_a}).key, 'A');
  chord(k, {ev_numlock});
  EXPECT_EQ(k.lights(), Keyboard::kCapsLight | Keyboard::kNumLight);
  chord(k, {ev_capslock});
  EXPECT_EQ(k.lights(), Keyboard::kNumLight);
  chord(k, {ev_numlock});
  EXPECT_EQ(k.lights(), 0u);
}

TEST(ConsoleKeys, TheComposeLocaleIsTheWordsElseTheRunsElseC) {
  EXPECT_EQ(compose_locale("de_DE.UTF-8", "en_GB.UTF-8"), "de_DE.UTF-8");
  EXPECT_EQ(compose_locale("", "en_GB.UTF-8"), "en_GB.UTF-8");
  EXPECT_EQ(compose_locale("", ""), "C");
}

// Keys that type no character pass 0 for it and are told by their keysym alone.
TEST(ConsoleKeys, KeysymsWithoutACodeAndCharactersOutsideTheCodePage) {
  EXPECT_EQ(kit_key_from_keysym(XKB_KEY_Prior, 0, false), KEY_PGUP);
  EXPECT_EQ(kit_key_from_keysym(XKB_KEY_KP_Delete, 0, false), KEY_DELETE);
  EXPECT_EQ(kit_key_from_keysym(XKB_KEY_eacute, 0xE9, false), 0x82);
  EXPECT_EQ(kit_key_from_keysym(XKB_KEY_EuroSign, 0x20AC, false), -1);
  // With Ctrl a letter becomes its control code: 'Z' - 'A' + 1 = 26.
  EXPECT_EQ(kit_key_from_keysym(XKB_KEY_Z, 'Z', true), 26);
  EXPECT_EQ(kit_key_from_keysym(XKB_KEY_Shift_L, 0, false), -1);
}

TEST(ConsoleKeys, AnUnknownLayoutIsAnErrorNamingIt) {
  Keyboard k;
  KeyboardNames names;
  names.layout = "nosuchlayout";
  std::string error;
  EXPECT_FALSE(k.load(names, &error));
  EXPECT_NE(error.find("\"nosuchlayout\""), std::string::npos) << error;
  EXPECT_EQ(k.key(ev_a, true).key, -1);  // nothing loaded: no codes, no crash
}

// Quotes of either kind, leading blanks, "export" and a carriage return are all stripped. The
// commented-out "fr" comes after "de", so reading it would replace the layout. BACKSPACE is passed
// over.
TEST(ConsoleKeys, SystemDefaultsAreReadFromTheDebianFile) {
  const KeyboardNames n = parse_keyboard_defaults(
      "# KEYBOARD CONFIGURATION FILE\n"
      "\n"
      "XKBMODEL=\"pc105\"\n"
      "XKBLAYOUT='de'\n"
      "XKBVARIANT=nodeadkeys\r\n"
      "  export XKBOPTIONS=\"ctrl:nocaps\"\n"
      "BACKSPACE=\"guess\"\n"
      "#XKBLAYOUT=\"fr\"\n");
  EXPECT_EQ(n.model, "pc105");
  EXPECT_EQ(n.layout, "de");
  EXPECT_EQ(n.variant, "nodeadkeys");
  EXPECT_EQ(n.options, "ctrl:nocaps");
  EXPECT_EQ(parse_keyboard_defaults("").layout, "");
}

// A word is a layout, a comma-separated list of them, or a layout with its variant in parentheses.
// Empty or unclosed parentheses, blanks and path characters are refused.
TEST(ConsoleKeys, KeymapWordReplacesLayoutAndVariant) {
  struct Row {
    const char* word;
    bool ok;
    const char* layout;
    const char* variant;
  };
  const Row rows[] = {
      {"fr", true, "fr", ""},
      {"de(nodeadkeys)", true, "de", "nodeadkeys"},
      {"us,ru", true, "us,ru", ""},
      {"", false, "", ""},
      {"de(", false, "", ""},
      {"de()", false, "", ""},
      {"de nodeadkeys", false, "", ""},
      {"../etc", false, "", ""},
  };
  for (const Row& r : rows) {
    KeyboardNames n;
    // All four fields start filled so that leftovers show: "fr" must clear the variant "intl",
    // while the model and options must stay.
    n.model = "pc105", n.layout = "us", n.variant = "intl", n.options = "ctrl:nocaps";
    std::string error;
    EXPECT_EQ(apply_keymap_word(r.word, &n, &error), r.ok) << r.word;
    // A refused word is judged by its message; what n holds afterwards is not checked.
    if (r.ok) {
      EXPECT_EQ(n.layout, r.layout) << r.word;
      EXPECT_EQ(n.variant, r.variant) << r.word;
      EXPECT_EQ(n.model, "pc105");
      EXPECT_EQ(n.options, "ctrl:nocaps");
    } else {
      EXPECT_NE(error.find("bad keymap"), std::string::npos) << r.word << ": " << error;
    }
  }
}

}  // namespace
