#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bevel/window.h"

namespace {

// The scheme seen as what it is, one colour number a role in the order of the
// struct, so that the tests see every field without a list of their own.
constexpr int kRoles = sizeof(Win_Colors) / sizeof(int);
using Slots = std::array<int, kRoles>;

Slots slots_of(const Win_Colors& scheme) {
  Slots slots;
  std::memcpy(slots.data(), &scheme, sizeof scheme);
  return slots;
}

// A value no lookup gives, so an untouched field shows.
constexpr int untouched = 0x7777;

Win_Colors marked_scheme() {
  Slots slots;
  slots.fill(untouched);
  Win_Colors scheme;
  std::memcpy(&scheme, slots.data(), sizeof scheme);
  return scheme;
}

// The keys of the scheme file every program ships (data/PCOL.DAT), in its order:
// one a role, in the order of the struct.
std::vector<std::string> shipped_keys() {
  std::ifstream in(std::string(BEVEL_SOURCE_DATA_DIR) + "/PCOL.DAT");
  std::vector<std::string> keys;
  std::string header, brace, key, colour;
  in >> header >> brace;
  while (in >> key >> colour && key != "END") keys.push_back(key);
  return keys;
}

std::string rest_of(std::istream& in) {
  in.clear();
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The global table gets BLUE and an END entry where the mode has room for them
// (a 2-colour table refuses both, and they then look up as -1 like any other
// missing name).
class SchemeRead : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (color_table.c("BLUE") == -1) {
      color_table.alloc(0, 0, 255, "BLUE");
      color_table.alloc(10, 20, 30, "END");
    }
  }
  static int blue() { return color_table.c("BLUE"); }
  static int end_colour() { return color_table.c("END"); }
};

}  // namespace

TEST(Scheme, GlobalStartsAllZeros) {
  EXPECT_EQ(kRoles, 19);
  EXPECT_EQ(sizeof(Win_Colors), kRoles * sizeof(int));
  for (int v : slots_of(Wcp)) EXPECT_EQ(v, 0);
}

TEST_F(SchemeRead, TableHoldsTheColoursTheTestsName) {
  EXPECT_EQ(blue() != -1, GrNumColors() > 2);
  EXPECT_EQ(end_colour() != -1, GrNumColors() > 2);
  EXPECT_NE(GrWhite(), untouched);
  EXPECT_NE(GrBlack(), untouched);
}

// Each key of the shipped file sets its own role and no other: the i-th key the i-th
// field of the struct, so that every role has a key and no two keys share one.
TEST_F(SchemeRead, EachShippedKeySetsItsOwnField) {
  const std::vector<std::string> keys = shipped_keys();
  ASSERT_EQ(keys.size(), size_t(kRoles)) << "data/PCOL.DAT names every role once";
  for (int i = 0; i < kRoles; ++i) {
    SCOPED_TRACE(keys[i]);
    Win_Colors scheme = marked_scheme();
    std::istringstream in("Win_Colors { " + keys[i] + " WHITE END END }");
    in >> scheme;
    const Slots slots = slots_of(scheme);
    for (int k = 0; k < kRoles; ++k) EXPECT_EQ(slots[k], k == i ? GrWhite() : untouched) << "field " << k;
  }
}

struct SchemeCase {
  const char* what;
  std::string file;
  std::vector<std::pair<int Win_Colors::*, int>> set;  // fields that change, and to what
  bool failed;
  std::string rest;
};

TEST_F(SchemeRead, Table) {
  const int white = GrWhite();
  const int black = GrBlack();
  const std::vector<SchemeCase> cases = {
      {"example",
       "Win_Colors {\n  background BLUE\n  window LIGHTGRAY\n  char_act_title WHITE\n"
       "  button_shadow BLACK\n  END END\n}\n",
       {{&Win_Colors::background, blue()},
        {&Win_Colors::window, -1},
        {&Win_Colors::char_act_title, white},
        {&Win_Colors::button_shadow, black}},
       false,
       ""},
      {"only background, then END END", "Win_Colors { background BLUE END END }",
       {{&Win_Colors::background, blue()}}, false, ""},
      {"any order, the later pair wins",
       "Win_Colors { button_text WHITE background WHITE button_text BLACK END END }",
       {{&Win_Colors::button_text, black}, {&Win_Colors::background, white}}, false, ""},
      {"unknown key and other case change nothing",
       "Win_Colors { Background WHITE colour WHITE BUTTON_FACE WHITE END END }", {}, false, ""},
      {"missing colour gives -1", "Win_Colors { menu PURPLE char_in_menu white END END }",
       {{&Win_Colors::menu, -1}, {&Win_Colors::char_in_menu, -1}}, false, ""},
      {"role set from the END colour", "Win_Colors { button_face END window WHITE }",
       {{&Win_Colors::button_face, end_colour()}}, false, "WHITE }"},
      {"a pair not naming END goes on",
       "Win_Colors { background WHITE END WHITE window BLACK menu END",
       {{&Win_Colors::background, white}, {&Win_Colors::window, black}, {&Win_Colors::menu, end_colour()}}, false, ""},
      {"closing word anything", "Win_Colors { END END ]] menu WHITE", {}, false, "menu WHITE"},
      {"brace joined to the header", "Win_Colors{ menu WHITE END END }", {}, false,
       "menu WHITE END END }"},
      {"header in other case", "win_colors { menu WHITE END END }", {}, false,
       "{ menu WHITE END END }"},
      {"wrong brace", "Win_Colors ( menu WHITE END END }", {}, false, "menu WHITE END END }"},
      {"empty file", "", {}, true, ""},
      {"no pairs", "Win_Colors {", {}, true, ""},
      {"cut after a key", "Win_Colors { menu WHITE window", {{&Win_Colors::menu, white}}, true, ""},
      {"cut after a whole pair", "Win_Colors { menu WHITE\n", {{&Win_Colors::menu, white}}, true, ""},
  };
  for (const SchemeCase& row : cases) {
    SCOPED_TRACE(row.what);
    Win_Colors scheme = marked_scheme();
    std::istringstream in(row.file);
    Win_Colors expected = marked_scheme();
    for (const auto& [field, value] : row.set) expected.*field = value;
    in >> scheme;
    const Slots got = slots_of(scheme), want = slots_of(expected);
    for (int k = 0; k < kRoles; ++k) EXPECT_EQ(got[k], want[k]) << "field " << k;
    EXPECT_EQ(in.fail(), row.failed);
    EXPECT_EQ(rest_of(in), row.rest);
  }
}

// A role whose five-letter colour word starts at `at`, in a file cut after n bytes:
// untouched before the word, -1 for a cut word (no such colour), then the colour.
int expected_after_cut(std::size_t n, std::size_t at, int colour) {
  if (n <= at) return untouched;
  return n < at + 5 ? -1 : colour;
}

TEST_F(SchemeRead, EveryPrefixOfAGoodFile) {
  const std::string file = "Win_Colors {\n  background WHITE\n  window BLACK\n  END END\n}\n";
  const std::size_t header_complete = file.find('{') + 1;
  const std::size_t end_complete = file.rfind("END") + 3;
  for (std::size_t n = 0; n <= file.size(); ++n) {
    SCOPED_TRACE("prefix of " + std::to_string(n) + " bytes");
    Win_Colors scheme = marked_scheme();
    std::istringstream in(file.substr(0, n));
    in >> scheme;
    if (n >= header_complete) {
      EXPECT_EQ(in.fail(), n < end_complete);
    }
    EXPECT_EQ(scheme.background, expected_after_cut(n, file.find("WHITE"), GrWhite()));
    EXPECT_EQ(scheme.window, expected_after_cut(n, file.find("BLACK"), GrBlack()));
  }
}

TEST_F(SchemeRead, RandomBytesEndTheRead) {
  std::mt19937 random(1222);
  const std::vector<std::string> words = {"background", "window", "WHITE", "BLUE", "END",
                                          "{",          "}",      "menu",  "\xff\x01"};
  for (int iteration = 0; iteration < 400; ++iteration) {
    SCOPED_TRACE("iteration " + std::to_string(iteration));
    std::string file = iteration % 2 == 0 ? "Win_Colors { " : "";
    const int length = 1 + iteration % 60;
    for (int i = 0; i < length; ++i) {
      if (iteration % 3 == 0) {
        file += static_cast<char>(random() % 256);
      } else {
        file += words[random() % words.size()] + (random() % 4 == 0 ? "\n" : " ");
      }
    }
    Win_Colors scheme = marked_scheme();
    std::istringstream in(file);
    in >> scheme;
    const Slots slots = slots_of(scheme);
    for (int k = 0; k < kRoles; ++k) {
      const int v = slots[k];
      ASSERT_TRUE(v == untouched || v == -1 || v == GrWhite() || v == GrBlack() || v == blue() ||
                  v == end_colour())
          << "field " << k << " = " << v;
    }
  }
}
