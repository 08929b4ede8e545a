/*
 * Checks Color_Table from three sides: the built-in names WHITE and BLACK, adding names with
 * alloc, and filling a table from a stream. The reader expects a header word and a brace, then
 * entries of three numbers and a name, up to and including one named END, and finally takes one
 * closing word. A table has a limit that depends on the colour count of the mode, so expectations
 * pass through capacity_for_mode and fitting and the same tests serve every mode. The malformed
 * inputs check three things together: the names kept, the failure state and the unread rest.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bevel/window.h"

namespace {

// How many entries a table may hold in the current mode, from the colour count.
int capacity_for_mode() {
  // The limit includes WHITE and BLACK, so a 16-colour table has room for 14 more names and a
  // 2-colour table for none.
  switch (GrNumColors()) {
    case 2:
      return 2;
    case 16:
      return 16;
    default:
      return 254;
  }
}

std::vector<std::string> names_after_builtins(const Color_Table& table) {
  std::vector<std::string> names;
  // Entries 0 and 1 are the built-in colours, so names added by a test start at index 2.
  for (int i = 2; i < table.count; ++i) {
    names.emplace_back(table.entries[i].name.c_str(), table.entries[i].name.length());
  }
  return names;
}

// The first entries of `offered` that fit in a table of this mode.
std::vector<std::string> fitting(std::vector<std::string> offered) {
  // The minimum makes this a cut and never a growth; in a 2-colour mode it leaves an empty list.
  offered.resize(std::min<std::size_t>(offered.size(), capacity_for_mode() - 2));
  return offered;
}

std::string rest_of(std::istream& in) {
  // Clearing wipes the failure flag, so callers must test in.fail() first. The buffer iterators
  // skip no whitespace, so even a single line feed left behind shows in the result.
  in.clear();
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const char* const example_file =
    "Color_Table {\n"
    "   255   0   0  RED\n"
    "     0 128   0  GREEN\n"
    "     0   0 255  BLUE\n"
    "   192 192 192  LIGHTGRAY\n"
    "     0   0   0  END\n"
    "}\n";

}  // namespace

TEST(ColorTable, FreshTableHoldsWhiteAndBlack) {
  Color_Table table;
  EXPECT_EQ(table.count, 2);
  EXPECT_EQ(table.c("WHITE"), GrWhite());
  EXPECT_EQ(table.c("BLACK"), GrBlack());
  EXPECT_NE(GrWhite(), GrBlack());
  // Lookup respects case and answers -1 for an unknown name.
  EXPECT_EQ(table.c("white"), -1);
  EXPECT_EQ(table.c("RED"), -1);
  EXPECT_EQ(table.c(""), -1);
  // The length of 6 takes in the zero byte, so this name differs from WHITE only if the comparison
  // goes by length and does not stop at the zero.
  EXPECT_EQ(table.c(String("WHITE\0", 6)), -1);
}

TEST(ColorTable, AllocStopsAtTheModesCapacity) {
  Color_Table table;
  const int capacity = capacity_for_mode();
  int added = 0;
  for (int i = 0; i < 400; ++i) {
    // The return value is 1 for a stored entry and 0 for a refused one, so the sum counts the
    // entries stored. The 400 attempts exceed the largest limit, 254.
    added += table.alloc(i % 256, (i * 7) % 256, (i * 13) % 256, ("C" + std::to_string(i)).c_str());
  }
  EXPECT_EQ(added, capacity - 2);
  EXPECT_EQ(table.count, capacity);
  EXPECT_EQ(table.alloc(1, 2, 3, "MORE"), 0);
  EXPECT_EQ(table.count, capacity);
  EXPECT_EQ(table.c("MORE"), -1);
  // With a limit of 254 the names C0 to C251 fit, so C251 is found and C252 is not. With a limit
  // of 2 the name becomes C-1, which was never offered, hence the comparison with capacity > 2.
  EXPECT_EQ(table.c("C" + String(std::to_string(capacity - 3).c_str())) != -1, capacity > 2);
  EXPECT_EQ(table.c("C" + String(std::to_string(capacity - 2).c_str())), -1);
}

TEST(ColorTable, FirstNameWinsAndAllocStoresTheKitsColour) {
  if (capacity_for_mode() == 2) GTEST_SKIP() << "a 2-colour table takes no entries";
  Color_Table table;
  // Repeated names are accepted and use up an entry, but lookup returns the first match. The count
  // is therefore 2 + 3 = 5, and the second RED can be reached only by index, as entry 4.
  ASSERT_EQ(table.alloc(255, 0, 0, "WHITE"), 1);
  ASSERT_EQ(table.alloc(255, 0, 0, "RED"), 1);
  ASSERT_EQ(table.alloc(0, 0, 255, "RED"), 1);
  EXPECT_EQ(table.count, 5);
  EXPECT_EQ(table.c("WHITE"), GrWhite());
  EXPECT_EQ(table.c("RED"), GrAllocColor(255, 0, 0));
  EXPECT_EQ(table.entries[4].color, GrAllocColor(0, 0, 255));
  EXPECT_EQ(table.c("red"), -1);
}

struct ReadCase {
  const char* what;
  std::string file;
  std::vector<std::string> offered;  // names the reader adds, before the mode's limit
  bool failed;                       // the stream is left failed
  std::string rest;                  // what the reader leaves unread
};

TEST(ColorTableRead, Table) {
  const std::vector<std::string> example = {"RED", "GREEN", "BLUE", "LIGHTGRAY", "END"};
  const std::string body = "255 0 0 RED 0 128 0 GREEN 0 0 255 BLUE 192 192 192 LIGHTGRAY 0 0 0 END";
  // A wrong header or brace stops the read without failing the stream, while input that ends
  // before END, or a letter where a number is due, does fail it. The closing word may be anything
  // or absent. A word also consumes the one whitespace character after it, so the CRLF row leaves
  // just the line feed. Numbers end at the first non-digit: 3END gives 3 and the name END, while
  // 12ab gives 12 and then fails at the letter a.
  const std::vector<ReadCase> cases = {
      {"example", example_file, example, false, ""},
      {"closing word missing", "Color_Table { " + body, example, false, ""},
      {"closing word anything", "Color_Table {\n" + body + "\nxyz more", example, false, "more"},
      {"nothing read after the closing word", "Color_Table { " + body + " } 1 2 3 X", example,
       false, "1 2 3 X"},
      {"brace joined to the header", "Color_Table{ " + body + " }", {}, false, body + " }"},
      {"header in other case", "color_table { " + body, {}, false, "{ " + body},
      {"wrong brace", "Color_Table [ " + body, {}, false, body},
      {"empty file", "", {}, true, ""},
      {"header only", "Color_Table", {}, true, ""},
      {"no entries", "Color_Table {", {}, true, ""},
      {"leading whitespace and CRLF", "\r\n \tColor_Table\r\n{\r\n1 2 3 A\r\n0 0 0 END\r\n}\r\n",
       {"A", "END"}, false, "\n"},
      {"numbers", "Color_Table { 010 +7 - 5 A 1 2 3END }", {"A", "END"}, false, ""},
      {"digits run into the name", "Color_Table { 12ab 0 0 X 0 0 0 END }", {}, true, "ab 0 0 X 0 0 0 END }"},
      {"repeated name", "Color_Table { 1 1 1 A 2 2 2 A 0 0 0 END", {"A", "A", "END"}, false, ""},
      {"cut inside an entry", "Color_Table { 1 1 1 A 2 2", {"A"}, true, ""},
      {"name where a number is due", "Color_Table { 1 1 1 A B 2 2 C 0 0 0 END }", {"A"}, true,
       "B 2 2 C 0 0 0 END }"},
      {"END in other case goes on", "Color_Table { 1 1 1 end 0 0 0 END", {"end", "END"}, false, ""},
      {"bytes above 127 in a name", "Color_Table { 1 1 1 \xe9t\xe9 0 0 0 END }",
       {"\xe9t\xe9", "END"}, false, ""},
  };
  for (const ReadCase& row : cases) {
    SCOPED_TRACE(row.what);
    // Reading appends to what a table already holds, so each row needs a new one.
    Color_Table table;
    std::istringstream in(row.file);
    in >> table;
    EXPECT_EQ(names_after_builtins(table), fitting(row.offered));
    EXPECT_EQ(in.fail(), row.failed);
    EXPECT_EQ(rest_of(in), row.rest);
    // The built-in colours must survive every input, including those that fail.
    EXPECT_EQ(table.c("WHITE"), GrWhite());
    EXPECT_EQ(table.c("BLACK"), GrBlack());
  }
}

TEST(ColorTableRead, ColoursComeFromTheKit) {
  if (capacity_for_mode() == 2) GTEST_SKIP() << "a 2-colour table takes no entries";
  Color_Table table;
  // The number 010 is read as decimal 10, not as octal 8, and a sign may be separated from its
  // digits, so "- 5" is -5. The WHITE entry is stored, which makes the count 5, but the built-in
  // one before it still wins the lookup.
  std::istringstream in("Color_Table { 010 +7 - 5 A 255 255 255 WHITE 0 0 0 END }");
  in >> table;
  EXPECT_EQ(table.count, 5);
  EXPECT_EQ(table.c("A"), GrAllocColor(10, 7, -5));
  EXPECT_EQ(table.c("END"), GrAllocColor(0, 0, 0));
  EXPECT_EQ(table.c("WHITE"), GrWhite());
}

TEST(ColorTableRead, ExampleInEachMode) {
  Color_Table table;
  std::istringstream in(example_file);
  in >> table;
  // Two built-in names and the five of the example, END among them, make 7.
  EXPECT_EQ(table.count, capacity_for_mode() == 2 ? 2 : 7);
  EXPECT_EQ(table.c("END") == -1, capacity_for_mode() == 2);
}

TEST(ColorTableRead, LongFileFillsTheTableAndStillReadsToTheEnd) {
  std::string file = "Color_Table {\n";
  // At most 252 of these 300 names can be stored. The reader has to go on consuming entries after
  // the table is full, and it must recognise END although that entry no longer fits.
  for (int i = 0; i < 300; ++i) file += std::to_string(i % 256) + " 1 2 N" + std::to_string(i) + "\n";
  file += "0 0 0 END } after";
  Color_Table table;
  std::istringstream in(file);
  in >> table;
  const int capacity = capacity_for_mode();
  ASSERT_EQ(table.count, capacity);
  for (int i = 2; i < capacity; ++i) {
    // Entry 2 holds N0, so entry i holds N followed by i - 2.
    EXPECT_TRUE(table.entries[i].name == ("N" + std::to_string(i - 2)).c_str()) << i;
  }
  EXPECT_EQ(table.c("END"), -1);
  EXPECT_FALSE(in.fail());
  EXPECT_EQ(rest_of(in), "after");
}

// Every cut of a good file ends the read. A cut header reads nothing; past the
// header the stream is failed exactly when the END name was not reached, and the
// names before the cut are kept (the last one possibly cut short).
TEST(ColorTableRead, EveryPrefixOfAGoodFile) {
  const std::string file = example_file;
  // Both marks are lengths: a prefix of this size just includes the brace, and one of end_complete
  // bytes just includes the D of END.
  const std::size_t header_complete = file.find('{') + 1;
  const std::size_t end_complete = file.find("END") + 3;
  const std::vector<std::string> example = {"RED", "GREEN", "BLUE", "LIGHTGRAY", "END"};
  for (std::size_t n = 0; n <= file.size(); ++n) {
    SCOPED_TRACE("prefix of " + std::to_string(n) + " bytes");
    Color_Table table;
    std::istringstream in(file.substr(0, n));
    in >> table;
    if (n < header_complete) {
      EXPECT_EQ(table.count, 2);
      continue;
    }
    EXPECT_EQ(in.fail(), n < end_complete);
    const auto names = names_after_builtins(table);
    const auto allowed = fitting(example);
    // Asserted rather than expected, because the loop below uses the same index in both lists.
    ASSERT_LE(names.size(), allowed.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      // Only the last name can be cut short, for example GRE for GREEN. Searching backwards from
      // position 0 can match only there, which makes rfind a test for a prefix.
      if (i + 1 < names.size() || n >= end_complete) {
        EXPECT_EQ(names[i], allowed[i]);
      } else {
        EXPECT_EQ(allowed[i].rfind(names[i], 0), 0u) << names[i] << " is not a cut of " << allowed[i];
      }
    }
  }
}

TEST(ColorTableRead, RandomBytesEndTheRead) {
  // The fixed seed gives the same inputs on every run, so a failing iteration number can be
  // reproduced.
  std::mt19937 random(20261222);
  const std::string header = "Color_Table { ";
  const std::string alphabet = "0123456789+- \t\nEND{}ab\xff";
  for (int iteration = 0; iteration < 400; ++iteration) {
    SCOPED_TRACE("iteration " + std::to_string(iteration));
    // Half the inputs begin with a good header so that they reach the entry loop; the others
    // mostly exercise the header check. The alphabet favours digits, signs, blanks and the letters
    // of END, which form entries more often than random bytes do.
    std::string file = iteration % 2 == 0 ? header : "";
    const int length = 1 + iteration % 120;
    for (int i = 0; i < length; ++i) {
      file += iteration % 3 == 0 ? static_cast<char>(random() % 256)
                                 : alphabet[random() % alphabet.size()];
    }
    Color_Table table;
    std::istringstream in(file);
    in >> table;
    ASSERT_LE(table.count, capacity_for_mode());
    for (int i = 2; i < table.count; ++i) {
      const String& name = table.entries[i].name;
      // Whatever the input, a stored name has at least one character and no whitespace. That the
      // read returns at all is part of the test too.
      ASSERT_GT(name.length(), 0u);
      for (std::size_t k = 0; k < name.length(); ++k) {
        ASSERT_FALSE(std::string(" \t\n\v\f\r").find(name[k]) != std::string::npos);
      }
    }
  }
}
