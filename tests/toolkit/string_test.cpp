/*
 * Checks that String behaves as a value with a stored length, and that reading words and numbers
 * leaves both the result and the stream in an exact state. The reading tests are tables: a row
 * gives the input, what must come out of it and which bytes the stream must still hold, since the
 * next read starts there. Strings are mostly compared through bytes_of, which goes by length, so a
 * NUL byte inside a word takes part in the comparison.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bevel/string.h"
#include "toolkit/wordread.h"

namespace {

std::string bytes_of(const String& s) { return std::string(s.c_str(), s.length()); }

}  // namespace

TEST(String, ValueSemantics) {
  String a("title");
  String b = a;
  String c;
  c = b;
  b += "!";
  EXPECT_EQ(bytes_of(a), "title");
  EXPECT_EQ(bytes_of(b), "title!");
  EXPECT_EQ(bytes_of(c), "title");
  EXPECT_EQ(a.length(), 5u);
  EXPECT_EQ(a.c_str()[5], '\0');
  // Self-assignment must keep the text; an assignment that released its own buffer before copying
  // would read freed memory here.
  c = c;
  EXPECT_EQ(bytes_of(c), "title");
  EXPECT_EQ(String(nullptr).length(), 0u);
  EXPECT_STREQ(String().c_str(), "");
}

TEST(String, EqualityIsByteForByteAndCaseSensitive) {
  const String white("WHITE");
  EXPECT_TRUE(white == "WHITE");
  EXPECT_TRUE("WHITE" == white);
  EXPECT_TRUE(white == String("WHITE"));
  EXPECT_TRUE(white != "white");
  EXPECT_TRUE(white != "WHITE ");
  EXPECT_TRUE(white != "WHIT");
  EXPECT_TRUE(white != String("WHITEX"));
  EXPECT_TRUE(String() == "");
  // A null pointer compares like an empty text: equal to an empty String, unequal to "WHITE".
  EXPECT_TRUE(String() == static_cast<const char*>(nullptr));
  EXPECT_TRUE(white != static_cast<const char*>(nullptr));
  EXPECT_TRUE(String("\xe9t\xe9") == "\xe9t\xe9");
  EXPECT_TRUE(String("\xe9t\xe9") != "\xc9T\xc9");
}

// Equality has to go by length: strcmp would stop at the NUL, find these four bytes equal to "RE"
// and miss that the last pair differs in D and E.
TEST(String, EmbeddedNulCountsAndMatchesNoCString) {
  const String with_nul("RE\0D", 4);
  EXPECT_EQ(with_nul.length(), 4u);
  EXPECT_TRUE(with_nul != "RE");
  EXPECT_TRUE(with_nul != "RED");
  EXPECT_TRUE(with_nul == String("RE\0D", 4));
  EXPECT_TRUE(with_nul != String("RE\0E", 4));
}

TEST(String, Concatenation) {
  const String head("Count");
  EXPECT_EQ(bytes_of(head + " = " + String("15")), "Count = 15");
  EXPECT_EQ(bytes_of("[" + head), "[Count");
  EXPECT_EQ(bytes_of(head), "Count");
  String grown;
  for (int i = 0; i < 100; ++i) grown += "ab";
  EXPECT_EQ(grown.length(), 200u);
  std::ostringstream out;
  out << String("x\0y", 3);
  EXPECT_EQ(out.str(), std::string("x\0y", 3));
}

struct WordCase {
  std::string input;
  std::vector<std::string> words;  // every word the input holds, in order
  // The one white space byte that ends a word is consumed with it: "one\t\ttwo" leaves "\ttwo",
  // and "RED\r\n" leaves "\n".
  std::string rest_after_first;    // what the stream still holds after one word
};

TEST(String, WordRead) {
  const std::vector<WordCase> cases = {
      {"abc def", {"abc", "def"}, "def"},
      {" \t\n\v\f\rRED\r\n", {"RED"}, "\n"},
      {"one\t\ttwo", {"one", "two"}, "\ttwo"},
      {"Color_Table{", {"Color_Table{"}, ""},
      {"\xe9t\xe9 \x80\xff", {"\xe9t\xe9", "\x80\xff"}, "\x80\xff"},
      {std::string("a\0b c", 5), {std::string("a\0b", 3), "c"}, "c"},
      {"last", {"last"}, ""},
      {"", {}, ""},
      {" \n\t ", {}, ""},
      {"\x1f\x7f", {"\x1f\x7f"}, ""},
  };
  for (const WordCase& row : cases) {
    SCOPED_TRACE("input \"" + row.input + "\"");
    std::istringstream in(row.input);
    std::vector<std::string> got;
    String word("stale");
    while (in >> word) got.push_back(bytes_of(word));
    EXPECT_EQ(got, row.words);
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(word.length(), 0u) << "a failed read leaves the word empty";

    std::istringstream again(row.input);
    String first;
    again >> first;
    again.clear();
    std::string rest((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    if (!row.words.empty()) {
      EXPECT_EQ(rest, row.rest_after_first);
    }
  }
}

TEST(String, WordAtEndOfInputIsReadWithoutFailing) {
  std::istringstream in("END");
  String word;
  in >> word;
  // Reaching the end inside a word sets eof but not fail, so a loop on the stream still gets its
  // last word.
  EXPECT_FALSE(in.fail());
  EXPECT_TRUE(in.eof());
  EXPECT_TRUE(word == "END");
}

struct NumberCase {
  std::string input;
  bool ok;
  int value;         // when ok
  std::string rest;  // what the stream still holds after the number
};

// Digits are read as decimal whatever their prefix: "010" is 10, and "0x1F" is 0 with "x1F" left.
// White space may follow a sign, and the sign is consumed even when no digit comes: "- x" fails
// with "x" left. Values out of range stop at INT_MAX or INT_MIN without failing, and their
// remaining digits are consumed too.
TEST(NumberRead, Table) {
  const std::vector<NumberCase> cases = {
      {"0", true, 0, ""},
      {"255 0", true, 255, " 0"},
      {"010", true, 10, ""},
      {"+7", true, 7, ""},
      {"- 5", true, -5, ""},
      {"-\n\t5x", true, -5, "x"},
      {"12ab", true, 12, "ab"},
      {"  \r\n\v\f42", true, 42, ""},
      {"-0", true, 0, ""},
      {"0x1F", true, 0, "x1F"},
      {"3END", true, 3, "END"},
      {"2147483647", true, INT_MAX, ""},
      {"-2147483648", true, INT_MIN, ""},
      {"2147483648", true, INT_MAX, ""},
      {"99999999999999999999999 7", true, INT_MAX, " 7"},
      {"-99999999999999999999999", true, INT_MIN, ""},
      {"", false, 0, ""},
      {"   ", false, 0, ""},
      {"RED", false, 0, "RED"},
      {"+", false, 0, ""},
      {"- x", false, 0, "x"},
      {"+-5", false, 0, "-5"},
      {"--5", false, 0, "-5"},
      {"\xb2", false, 0, "\xb2"},
  };
  for (const NumberCase& row : cases) {
    SCOPED_TRACE("input \"" + row.input + "\"");
    std::istringstream in(row.input);
    // No row expects 1234, so a failed read that wrote to value would show.
    int value = 1234;
    read_number(in, value);
    EXPECT_EQ(!in.fail(), row.ok);
    EXPECT_EQ(value, row.ok ? row.value : 1234);
    in.clear();
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rest, row.rest);
  }
}

// The first read fails at "x"; the second must not skip ahead to the 5, and neither may change
// value.
TEST(NumberRead, FailedStreamStaysFailed) {
  std::istringstream in("x 5");
  int value = 0;
  read_number(in, value);
  read_number(in, value);
  EXPECT_TRUE(in.fail());
  EXPECT_EQ(value, 0);
}
