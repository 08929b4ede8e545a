// Words and file names from outside reach messages escaped: no byte a terminal acts
// on gets through, printable UTF-8 stays as it is.
#include <gtest/gtest.h>

#include <string>

#include "kit/core/quoted.h"

namespace {

using bevel::kit::escaped;
using bevel::kit::kMaxQuotedBytes;

TEST(Quoted, EscapesWhatATerminalWouldActOn) {
  struct Row {
    std::string in, out;
  };
  const Row rows[] = {
      {"", "\"\""},
      {"sdl 640x480", "\"sdl 640x480\""},
      {"\x1b[2J\x1b]0;title\x07", "\"\\x1b[2J\\x1b]0;title\\x07\""},  // clear screen, window title
      {"a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
      {"say \"hi\" \\", "\"say \\\"hi\\\" \\\\\""},
      {"\x7f", "\"\\x7f\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82\""},  // é € 🙂
      {"\xc2\x9b" "2J", "\"\\xc2\\x9b2J\""},         // the C1 control CSI, as UTF-8
      {"\x9b" "2J", "\"\\x9b2J\""},                   // CSI as one byte
      {"\xc3", "\"\\xc3\""},                          // cut short
      {"\xc0\xaf", "\"\\xc0\\xaf\""},                 // overlong "/"
      {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},        // a surrogate
      {"\xf4\x90\x80\x80", "\"\\xf4\\x90\\x80\\x80\""},  // past U+10FFFF
      {std::string("a\0b", 3), "\"a\\x00b\""},
  };
  for (const Row& r : rows) EXPECT_EQ(bevel::kit::quoted(r.in), r.out) << r.out;
  EXPECT_EQ(escaped("/tmp/\x1b" "x \"y\""), "/tmp/\\x1bx \"y\"") << "a file name keeps its quotes unescaped";
}

// A long word shows its beginning and its length: a 10 MB line gives a short message.
// The cut never splits a character, so what is shown is still plain UTF-8.
TEST(Quoted, ALongWordIsCutWithItsLength) {
  const std::string ten_mb(10 << 20, 'x');
  EXPECT_EQ(bevel::kit::quoted(ten_mb), '"' + std::string(kMaxQuotedBytes, 'x') + "...\" (10485760 bytes)");
  const std::string just_fits(kMaxQuotedBytes, 'y');
  EXPECT_EQ(bevel::kit::quoted(just_fits), '"' + just_fits + '"');
  // A euro sign (3 bytes) across the cut: the cut moves back to its start.
  const std::string across = std::string(kMaxQuotedBytes - 1, 'z') + "\xe2\x82\xac" + "tail";
  EXPECT_EQ(bevel::kit::quoted(across),
            '"' + std::string(kMaxQuotedBytes - 1, 'z') + "...\" (" + std::to_string(across.size()) + " bytes)");
}

}  // namespace
