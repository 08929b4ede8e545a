#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bevel/window.h"

namespace {

struct Role {
  const char* key;
  int Win_Colors::*field;
};

const std::vector<Role> roles = {
    {"background", &Win_Colors::background},
    {"window", &Win_Colors::window},
    {"window_frame", &Win_Colors::window_frame},
    {"char_in_win", &Win_Colors::char_in_win},
    {"scroll_bar", &Win_Colors::scroll_bar},
    {"menu", &Win_Colors::menu},
    {"char_in_menu", &Win_Colors::char_in_menu},
    {"active_title_bar", &Win_Colors::active_title_bar},
    {"inact_title_bar", &Win_Colors::inact_title_bar},
    {"char_act_title", &Win_Colors::char_act_title},
    {"char_ina_title", &Win_Colors::char_ina_title},
    {"popup_win", &Win_Colors::popup_win},
    {"char_in_popup", &Win_Colors::char_in_popup},
    {"message_window", &Win_Colors::message_window},
    {"char_in_message", &Win_Colors::char_in_message},
    {"button_face", &Win_Colors::button_face},
    {"button_text", &Win_Colors::button_text},
    {"button_shadow", &Win_Colors::button_shadow},
    {"button_highlight", &Win_Colors::button_highlight},
};

// A value no lookup gives, so an untouched field shows.
constexpr int untouched = 0x7777;

Win_Colors marked_scheme() {
  Win_Colors scheme;
  for (const Role& role : roles) scheme.*role.field = untouched;
  return scheme;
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
  for (const Role& role : roles) EXPECT_EQ(Wcp.*role.field, 0) << role.key;
  EXPECT_EQ(sizeof(Win_Colors), 19 * sizeof(int));
}

TEST_F(SchemeRead, TableHoldsTheColoursTheTestsName) {
  EXPECT_EQ(blue() != -1, GrNumColors() > 2);
  EXPECT_EQ(end_colour() != -1, GrNumColors() > 2);
  EXPECT_NE(GrWhite(), untouched);
  EXPECT_NE(GrBlack(), untouched);
}

TEST_F(SchemeRead, EachKeySetsItsOwnField) {
  for (const Role& role : roles) {
    SCOPED_TRACE(role.key);
    Win_Colors scheme = marked_scheme();
    std::istringstream in(std::string("Win_Colors { ") + role.key + " WHITE END END }");
    in >> scheme;
    for (const Role& other : roles) {
      EXPECT_EQ(scheme.*other.field, other.field == role.field ? GrWhite() : untouched) << other.key;
    }
  }
}

struct SchemeCase {
  const char* what;
  std::string file;
  std::vector<std::pair<const char*, int>> set;  // fields that change, and to what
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
       {{"background", blue()}, {"window", -1}, {"char_act_title", white}, {"button_shadow", black}},
       false,
       ""},
      {"only background, then END END", "Win_Colors { background BLUE END END }",
       {{"background", blue()}}, false, ""},
      {"any order, the later pair wins",
       "Win_Colors { button_text WHITE background WHITE button_text BLACK END END }",
       {{"button_text", black}, {"background", white}}, false, ""},
      {"unknown key and other case change nothing",
       "Win_Colors { Background WHITE colour WHITE BUTTON_FACE WHITE END END }", {}, false, ""},
      {"missing colour gives -1", "Win_Colors { menu PURPLE char_in_menu white END END }",
       {{"menu", -1}, {"char_in_menu", -1}}, false, ""},
      {"role set from the END colour", "Win_Colors { button_face END window WHITE }",
       {{"button_face", end_colour()}}, false, "WHITE }"},
      {"a pair not naming END goes on",
       "Win_Colors { background WHITE END WHITE window BLACK menu END",
       {{"background", white}, {"window", black}, {"menu", end_colour()}}, false, ""},
      {"closing word anything", "Win_Colors { END END ]] menu WHITE", {}, false, "menu WHITE"},
      {"brace joined to the header", "Win_Colors{ menu WHITE END END }", {}, false,
       "menu WHITE END END }"},
      {"header in other case", "win_colors { menu WHITE END END }", {}, false,
       "{ menu WHITE END END }"},
      {"wrong brace", "Win_Colors ( menu WHITE END END }", {}, false, "menu WHITE END END }"},
      {"empty file", "", {}, true, ""},
      {"no pairs", "Win_Colors {", {}, true, ""},
      {"cut after a key", "Win_Colors { menu WHITE window", {{"menu", white}}, true, ""},
      {"cut after a whole pair", "Win_Colors { menu WHITE\n", {{"menu", white}}, true, ""},
  };
  for (const SchemeCase& row : cases) {
    SCOPED_TRACE(row.what);
    Win_Colors scheme = marked_scheme();
    std::istringstream in(row.file);
    in >> scheme;
    for (const Role& role : roles) {
      int expected = untouched;
      for (const auto& [key, value] : row.set) {
        if (std::string(key) == role.key) expected = value;
      }
      EXPECT_EQ(scheme.*role.field, expected) << role.key;
    }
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
    for (const Role& role : roles) {
      const int v = scheme.*role.field;
      ASSERT_TRUE(v == untouched || v == -1 || v == GrWhite() || v == GrBlack() || v == blue() ||
                  v == end_colour())
          << role.key << " = " << v;
    }
  }
}
