// The memory driver's input script: one event a line.
//
//   move X Y                      the pointer moves to (X, Y)
//   press X Y [left|right|middle] a button goes down at (X, Y) (left if not named)
//   release X Y [left|right|middle]
//   key C                         a key: one character as it stands ("key 5" is the
//                                 digit), a decimal code of two or more digits
//                                 ("key 27", "key 05"), or a name (esc, enter, up, f1...)
//   wait MS                       MS milliseconds pass
//   close                         the window is closed: the program ends with status 0,
//                                 as when a real window's close button is pressed
//
// "#" at the start of a word starts a comment up to the end of the line; "key #" is
// the one place where it is the key itself.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bevel::kit {

// What a replay reads at most: a script's size, and one wait line's pause. The
// recorder writes nothing beyond them.
inline constexpr size_t kMaxScriptBytes = size_t{16} << 20;
inline constexpr int kMaxScriptWait = 3'600'000;

struct ScriptEvent {
  enum class Kind { move, press, release, key, wait, close };
  Kind kind = Kind::move;
  int x = 0, y = 0;
  int button = 0;  // M_LEFT, M_RIGHT or M_MIDDLE
  int key = 0;     // kit key code
  int ms = 0;
  int line = 0;    // 1-based line of the script
};

struct ScriptError {
  int line = 0;
  std::string what;
};

// Parses a whole script. On a malformed line, returns false with the line and what
// is wrong with it in *error (and *out holds the lines before it).
bool parse_input_script(std::string_view text, std::vector<ScriptEvent>* out, ScriptError* error);

// The line that parse_input_script reads back as `e` (without its line number), with
// no newline: "press 150 150 left", "key esc", "key 05", "wait 250".
std::string script_line(const ScriptEvent& e);

// The kit key code of a key name ("esc", "f12", "pgdn"...), any letter case.
std::optional<int> key_from_name(std::string_view name);

}  // namespace bevel::kit
