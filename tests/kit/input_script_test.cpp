// The input script parser: each line form, every key name and code, and the errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/input/input_script.h"
#include "bevel/kit.h"

namespace {

using bevel::kit::parse_input_script;
using bevel::kit::ScriptError;
using bevel::kit::ScriptEvent;
using Kind = ScriptEvent::Kind;

// Parses a text that must give exactly one event. The checks are EXPECT because gtest's ASSERT
// macros cannot be used in a function that returns a value; after a failure the caller gets a
// default event, so its own comparisons still run instead of indexing an empty vector.
ScriptEvent parse_one(const std::string& line) {
  std::vector<ScriptEvent> events;
  ScriptError error;
  EXPECT_TRUE(parse_input_script(line, &events, &error)) << line << ": " << error.what;
  EXPECT_EQ(events.size(), 1u) << line;
  return events.empty() ? ScriptEvent{} : events[0];
}

TEST(InputScript, KeysByNameCharacterAndCode) {
  struct Row {
    const char* word;
    int code;
  };
  // A single character stands for itself, so "5" is the digit key, while a longer number is a
  // decimal code, so "05" is code 5 and "319" is 0x13F, the same key as "f5". Names match in
  // either case, as the two esc rows show.
  const Row rows[] = {
      {"a", 'a'},           {"Z", 'Z'},           {"5", '5'},           {"#", '#'},
      {"27", 27},           {"05", 5},            {"319", KEY_F5},      {"esc", KEY_ESC},
      {"ESC", KEY_ESC},     {"enter", KEY_ENTER}, {"space", ' '},       {"tab", KEY_TAB},
      {"backspace", 8},     {"up", 0x148},        {"down", 0x150},      {"left", 0x14B},
      {"right", 0x14D},     {"home", 0x147},      {"end", 0x14F},       {"pgup", 0x149},
      {"pgdn", 0x151},      {"insert", 0x152},    {"delete", 0x153},    {"f1", 0x13B},
      {"f2", 0x13C},        {"f3", 0x13D},        {"f4", 0x13E},        {"f5", 0x13F},
      {"f6", 0x140},        {"f7", 0x141},        {"f8", 0x142},        {"f9", 0x143},
      {"f10", 0x144},       {"f11", 0x185},       {"f12", 0x186},
  };
  for (const Row& r : rows) {
    ScriptEvent e = parse_one(std::string("key ") + r.word);
    EXPECT_EQ(e.kind, Kind::key) << r.word;
    EXPECT_EQ(e.key, r.code) << r.word;
  }
}

TEST(InputScript, PointerLinesWaitsAndComments) {
  std::vector<ScriptEvent> events;
  ScriptError error;
  const char* text =
      "# a comment line\n"
      "move 10 20\r\n"
      "\n"
      "   press 1 2   # after a word\n"
      "press 3 4 right\n"
      "release -5 6 middle\n"
      "\twait 250\n";
  ASSERT_TRUE(parse_input_script(text, &events, &error)) << error.line << ": " << error.what;
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].kind, Kind::move);
  EXPECT_EQ(events[0].x, 10);
  EXPECT_EQ(events[0].y, 20);
  EXPECT_EQ(events[0].line, 2);
  // A press that names no button is a left press.
  EXPECT_EQ(events[1].button, M_LEFT);
  EXPECT_EQ(events[1].line, 4);
  EXPECT_EQ(events[2].button, M_RIGHT);
  EXPECT_EQ(events[3].kind, Kind::release);
  EXPECT_EQ(events[3].x, -5);
  EXPECT_EQ(events[3].button, M_MIDDLE);
  EXPECT_EQ(events[4].kind, Kind::wait);
  EXPECT_EQ(events[4].ms, 250);
  // The vector still holds the five events from above, so this also checks that a parse replaces
  // the old contents and does not append to them.
  EXPECT_TRUE(parse_input_script("", &events, &error));
  EXPECT_TRUE(events.empty());
}

TEST(InputScript, MalformedLinesNameTheLineAndTheFault) {
  // The field says holds a part of the expected message; an empty one marks a row that must parse,
  // and its line is then not looked at.
  struct Row {
    const char* text;
    int line;
    const char* says;
  };
  const Row rows[] = {
      {"jump 1 2", 1, "unknown command \"jump\""},
      {"move 1", 1, "needs 2 arguments"},
      {"move 1 2 3", 1, "unexpected \"3\""},
      {"move x 2", 1, "bad x coordinate \"x\""},
      {"move 1 2y", 1, "bad y coordinate \"2y\""},
      {"move 1 99999999999", 1, "bad y coordinate"},
      {"move 1 2\npress 1 2 side", 2, "unknown button \"side\""},
      {"key", 1, "needs 1 argument"},
      {"key fish", 1, "unknown key \"fish\""},
      {"key 0", 1, ""},  // one character: the digit itself, so no error
      {"key 00", 1, "out of range"},
      {"key 512", 1, "out of range"},
      {"key a b", 1, "unexpected \"b\""},
      {"wait -1", 1, "bad wait"},
      {"wait soon", 1, "bad wait"},
      {"\n\n\nwait 1 2", 4, "unexpected"},
  };
  for (const Row& r : rows) {
    std::vector<ScriptEvent> events;
    ScriptError error;
    bool ok = parse_input_script(r.text, &events, &error);
    if (*r.says == '\0') {
      EXPECT_TRUE(ok) << r.text << ": " << error.what;
      continue;
    }
    ASSERT_FALSE(ok) << r.text;
    EXPECT_EQ(error.line, r.line) << r.text;
    EXPECT_NE(error.what.find(r.says), std::string::npos) << r.text << " gave: " << error.what;
  }
  std::vector<ScriptEvent> events;
  ScriptError error;
  // The length is given because the text has a NUL inside: 9 characters in the first line and 8 in
  // the second. Without it the string would end after "key a", which is a valid line, and the
  // parse would succeed.
  EXPECT_FALSE(parse_input_script(std::string("move 1 2\nkey a\0b\n", 17), &events, &error));
  EXPECT_EQ(error.line, 2);
}


// The recorder writes what the replay reads: every line script_line makes parses back
// to the same event, for every key code a kit key can have.
TEST(InputScript, WrittenLinesReadBackAsTheSameEvent) {
  std::vector<ScriptEvent> events;
  // Starts at 1 because the parser refuses code 0. These initialisers are positional (kind, x, y,
  // button, key, ms), so a change in the order of ScriptEvent's fields would break them.
  for (int code = 1; code <= 0x1FF; ++code) events.push_back({Kind::key, 0, 0, 0, code});
  events.push_back({Kind::move, -3, 1'000'000});
  for (int button : {M_LEFT, M_RIGHT, M_MIDDLE}) {
    events.push_back({Kind::press, 150, 150, button});
    events.push_back({Kind::release, 0, 479, button});
  }
  events.push_back({Kind::wait, 0, 0, 0, 0, 3'600'000});
  events.push_back({Kind::close});
  for (const ScriptEvent& e : events) {
    const std::string line = bevel::kit::script_line(e);
    const ScriptEvent back = parse_one(line);
    EXPECT_EQ(back.kind, e.kind) << line;
    EXPECT_EQ(back.key, e.key) << line;
    EXPECT_EQ(back.ms, e.ms) << line;
    // Key and wait time are compared for every kind, being zero on both sides where the line has
    // none; coordinates and button are compared just for the kinds whose lines carry them.
    if (e.kind == Kind::move || e.kind == Kind::press || e.kind == Kind::release) {
      EXPECT_EQ(back.x, e.x) << line;
      EXPECT_EQ(back.y, e.y) << line;
    }
    if (e.kind == Kind::press || e.kind == Kind::release) {
      EXPECT_EQ(back.button, e.button) << line;
    }
  }
  EXPECT_EQ(bevel::kit::script_line({Kind::key, 0, 0, 0, KEY_ESC}), "key esc");
  // The parser also takes "key #", but the writer spells the character that starts comments as a
  // word.
  EXPECT_EQ(bevel::kit::script_line({Kind::key, 0, 0, 0, '#'}), "key hash");
  // The leading zero matters: "key 5" would read back as the digit key, code 53.
  EXPECT_EQ(bevel::kit::script_line({Kind::key, 0, 0, 0, 5}), "key 05");
  std::vector<ScriptEvent> out;
  ScriptError error;
  EXPECT_FALSE(parse_input_script("close now\n", &out, &error));
  EXPECT_EQ(error.what, "unexpected \"now\" after \"close\"");
}

}  // namespace
