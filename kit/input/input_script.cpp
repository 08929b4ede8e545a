/*
 * Turns input script text into events, and events back into script text. parse_input_script cuts
 * the text into lines, words_of splits each line and drops its comment, and parse_line checks the
 * words and fills a ScriptEvent; the first bad line ends the parse. script_line and wait_lines go
 * the other way and choose spellings that the parser reads back to the same values. Both
 * directions use kKeyNames, so a change to that table changes what is written as well as what is
 * read.
 */
#include "kit/input/input_script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "bevel/kit.h"
#include "kit/core/quoted.h"

namespace bevel::kit {
namespace {

struct KeyName {
  std::string_view name;
  int code;
};

// Order matters where a code has two names: key_word writes the first, so KEY_ESC becomes "esc",
// never "escape". Names must be lower case, because key_from_name lowers only the word it looks
// up, and longer than one character, because parse_line takes a single character as the key
// itself.
constexpr std::array<KeyName, 30> kKeyNames{{
    {"esc", KEY_ESC},       {"escape", KEY_ESC}, {"enter", KEY_ENTER},   {"return", KEY_ENTER},
    {"space", ' '},         {"tab", KEY_TAB},    {"backspace", KEY_BACKSPACE},
    {"up", KEY_UP},         {"down", KEY_DOWN},  {"left", KEY_LEFT},     {"right", KEY_RIGHT},
    {"home", KEY_HOME},     {"end", KEY_END},    {"pgup", KEY_PGUP},     {"pgdn", KEY_PGDN},
    {"insert", KEY_INSERT}, {"delete", KEY_DELETE},
    {"f1", KEY_F1},         {"f2", KEY_F2},      {"f3", KEY_F3},         {"f4", KEY_F4},
    {"f5", KEY_F5},         {"f6", KEY_F6},      {"f7", KEY_F7},         {"f8", KEY_F8},
    {"f9", KEY_F9},         {"f10", KEY_F10},    {"f11", KEY_F11},       {"f12", KEY_F12},
    {"hash", '#'},
}};

// Codes run from 1 to 0x1FF: characters, and 0x100 plus a scan code.
constexpr int kMaxKeyCode = 0x1FF;
constexpr int kMaxCoordinate = 1'000'000;

// The words of `line` into *words (its storage kept from line to line: a recording
// runs to a million lines).
void words_of(std::string_view line, std::vector<std::string_view>* out) {
  std::vector<std::string_view>& words = *out;
  words.clear();
  size_t i = 0;
  // isspace also accepts a carriage return, so lines ending in CR LF split the same way.
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i == line.size()) break;
    size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    std::string_view w = line.substr(start, i - start);
    // In "key # # note" the first # is the key and the second starts a comment. In "key #5" the #
    // starts a comment at once, which leaves the key command without its argument.
    bool key_hash = w == "#" && words.size() == 1 && words[0] == "key";
    if (w.front() == '#' && !key_hash) break;
    words.push_back(w);
  }
}

bool parse_int(std::string_view w, int lo, int hi, int* out) {
  int v = 0;
  auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  // The number must fill the whole word, so "12x" fails, and a value too large for int fails
  // through ec. *out changes only on success.
  if (ec != std::errc() || end != w.data() + w.size() || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool all_digits(std::string_view w) {
  return std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Returns an empty string when the line is good, else what is wrong.
std::string parse_line(const std::vector<std::string_view>& w, ScriptEvent* e) {
  // The caller skips lines without words, so w[0] exists.
  std::string_view cmd = w[0];
  // The limits count the command word too: expect_count(3, 4) means two or three arguments. It has
  // to run before any argument is indexed, since coordinates() reads w[1] and w[2] unchecked.
  auto expect_count = [&](size_t lo, size_t hi) -> std::string {
    if (w.size() < lo) return kit::quoted(cmd) + " needs " + std::to_string(lo - 1) + (lo == 2 ? " argument" : " arguments");
    if (w.size() > hi) return "unexpected " + kit::quoted(w[hi]) + " after " + kit::quoted(cmd);
    return {};
  };
  auto coordinates = [&]() -> std::string {
    if (!parse_int(w[1], -kMaxCoordinate, kMaxCoordinate, &e->x)) return "bad x coordinate " + kit::quoted(w[1]);
    if (!parse_int(w[2], -kMaxCoordinate, kMaxCoordinate, &e->y)) return "bad y coordinate " + kit::quoted(w[2]);
    return {};
  };
  if (cmd == "move") {
    e->kind = ScriptEvent::Kind::move;
    if (auto err = expect_count(3, 3); !err.empty()) return err;
    return coordinates();
  }
  if (cmd == "press" || cmd == "release") {
    e->kind = cmd == "press" ? ScriptEvent::Kind::press : ScriptEvent::Kind::release;
    if (auto err = expect_count(3, 4); !err.empty()) return err;
    if (auto err = coordinates(); !err.empty()) return err;
    e->button = M_LEFT;
    if (w.size() == 4) {
      if (w[3] == "left") e->button = M_LEFT;
      else if (w[3] == "right") e->button = M_RIGHT;
      else if (w[3] == "middle") e->button = M_MIDDLE;
      else return "unknown button " + kit::quoted(w[3]) + " (left, right or middle)";
    }
    return {};
  }
  if (cmd == "key") {
    e->kind = ScriptEvent::Kind::key;
    if (auto err = expect_count(2, 2); !err.empty()) return err;
    std::string_view k = w[1];
    // This test comes before the number test, so "5" is the character '5' while "05" is code 5.
    // The unsigned cast keeps bytes above 0x7F positive: 0xE9 gives 233, not -23.
    if (k.size() == 1) {
      e->key = static_cast<unsigned char>(k[0]);
      return {};
    }
    // Words made only of digits stop here, so 600 is reported as out of range and not as an
    // unknown key.
    if (all_digits(k)) {
      if (!parse_int(k, 1, kMaxKeyCode, &e->key)) return "key code " + kit::quoted(k) + " out of range (1 to 511)";
      return {};
    }
    if (auto code = key_from_name(k)) {
      e->key = *code;
      return {};
    }
    return "unknown key " + kit::quoted(k);
  }
  if (cmd == "wait") {
    e->kind = ScriptEvent::Kind::wait;
    if (auto err = expect_count(2, 2); !err.empty()) return err;
    if (!parse_int(w[1], 0, kMaxScriptWait, &e->ms)) return "bad wait " + kit::quoted(w[1]) + " (0 to 3600000 ms)";
    return {};
  }
  if (cmd == "close") {
    e->kind = ScriptEvent::Kind::close;
    return expect_count(1, 1);
  }
  return "unknown command " + kit::quoted(cmd) + " (move, press, release, key, wait or close)";
}

// The word a key line gives a key code: its name where it has one, the character
// where it stands for itself, else the code in at least two digits.
std::string key_word(int code) {
  for (const KeyName& k : kKeyNames) {
    if (k.code == code) return std::string(k.name);
  }
  // The space is excluded because the table names it; '#' was also caught there, as "hash".
  if (code > ' ' && code < 0x7F) return std::string(1, static_cast<char>(code));
  std::string digits = std::to_string(code);
  // A lone digit would be read back as a character, so code 5 is written "05".
  return digits.size() < 2 ? "0" + digits : digits;
}

// Any other button value becomes "left", which is also what parse_line assumes when no button is
// named.
const char* button_word(int button) {
  return button == M_RIGHT ? "right" : button == M_MIDDLE ? "middle" : "left";
}

}  // namespace

std::string script_line(const ScriptEvent& e) {
  const std::string at = std::to_string(e.x) + " " + std::to_string(e.y);
  switch (e.kind) {
    case ScriptEvent::Kind::move: return "move " + at;
    case ScriptEvent::Kind::press: return "press " + at + " " + button_word(e.button);
    case ScriptEvent::Kind::release: return "release " + at + " " + button_word(e.button);
    case ScriptEvent::Kind::key: return "key " + key_word(e.key);
    case ScriptEvent::Kind::wait: return "wait " + std::to_string(e.ms);
    case ScriptEvent::Kind::close: return "close";
  }
  return {};
}

std::string wait_lines(int64_t ms) {
  std::string lines;
  // 7500000 ms gives two waits of 3600000 and one of 300000. Zero or a negative pause gives an
  // empty string. Unlike script_line, each line here ends with a newline.
  for (; ms > 0; ms -= kMaxScriptWait) lines += "wait " + std::to_string(std::min<int64_t>(ms, kMaxScriptWait)) + "\n";
  return lines;
}

std::optional<int> key_from_name(std::string_view name) {
  std::string lower(name);
  // tolower needs a value in unsigned char range, hence the lambda's parameter type.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const KeyName& k : kKeyNames) {
    if (k.name == lower) return k.code;
  }
  return std::nullopt;
}

bool parse_input_script(std::string_view text, std::vector<ScriptEvent>* out, ScriptError* error) {
  out->clear();
  std::vector<std::string_view> words;
  int number = 0;
  for (size_t pos = 0; pos < text.size();) {
    // find returns npos on a last line without a newline, and min turns that into the end of the
    // text.
    size_t end = std::min(text.find('\n', pos), text.size());
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Blank and comment lines count too, so that error numbers match the script as an editor shows
    // it.
    ++number;
    // The single-character key branch has no range check, so a NUL let through here could become
    // key code 0.
    if (line.find('\0') != std::string_view::npos) {
      *error = {number, "a NUL byte in the line"};
      return false;
    }
    // The words are views into text, used up by parse_line before the next line replaces them.
    words_of(line, &words);
    if (words.empty()) continue;
    ScriptEvent e;
    e.line = number;
    if (std::string what = parse_line(words, &e); !what.empty()) {
      *error = {number, what};
      return false;
    }
    out->push_back(e);
  }
  return true;
}

}  // namespace bevel::kit
