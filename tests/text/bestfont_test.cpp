// Font directory loading, family patterns and the best-font search, over small
// directories and font files written by the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bevel/detail/text.h"
#include "tests/text/textfixture.h"

namespace {

namespace fs = std::filesystem;

// One font as the tests describe it: header_block turns it into the same 48 bytes for a directory
// entry and for the head of a font file, so the two agree unless a test gives them different
// values. The name is also the file name, without ".fnt".
struct FontEntry {
  std::string name;
  std::string family;
  int width;
  int height;
  bool fixed;
};

// Low byte first. Only the low 16 bits are kept, so callers stay within that range.
void put16(std::vector<uint8_t>& out, int v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
// Low byte first here too; a count of -1 arrives as 0xFFFFFFFF and is written as four 0xFF bytes.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The field is 16 bytes whatever the string: shorter text is padded with zeros, and longer text
// would be cut without a closing zero, so names here stay below 16 characters.
void put_field(std::vector<uint8_t>& out, const std::string& s) {
  for (size_t i = 0; i < 16; ++i) out.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

// Eight 16-bit numbers and two 16-byte fields, 48 bytes in all. Tests that cut or extend a
// directory rely on that size: n entries take 8 + 48 * n bytes.
std::vector<uint8_t> header_block(const FontEntry& s) {
  std::vector<uint8_t> out;
  put16(out, s.width);
  put16(out, s.height);
  put16(out, 32);  // one glyph, the space
  put16(out, 32);
  put16(out, s.fixed ? 1 : 0);
  put16(out, 0);
  // Held at 0 for an entry of height 0, which would otherwise store -1 as 0xFFFF.
  put16(out, s.height > 0 ? s.height - 1 : 0);
  put16(out, 1);
  put_field(out, s.name);
  put_field(out, s.family);
  return out;
}

void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The order is magic, bitmap size, header, a width table for proportional fonts, then the bitmap.
// Rows are padded to whole bytes, so a 50x10 glyph has (50 + 7) / 8 = 7 bytes a row and 70 in all.
// The bitmap is left blank because these tests look at names and sizes and draw nothing.
void write_font(const fs::path& dir, const FontEntry& s) {
  // A zero size is raised to 1 for the bitmap only; the header still carries the zero, as the
  // directory entry does.
  int w = s.width > 0 ? s.width : 1, h = s.height > 0 ? s.height : 1;
  std::vector<uint8_t> out;
  put32(out, GR_FONT_MAGIC);
  put32(out, static_cast<uint32_t>((w + 7) / 8 * h));
  auto header = header_block(s);
  out.insert(out.end(), header.begin(), header.end());
  // One width is enough, since the header declares the space as the single glyph.
  if (!s.fixed) put16(out, w);
  out.resize(out.size() + static_cast<size_t>((w + 7) / 8 * h), 0);
  write_bytes(dir / (s.name + ".fnt"), out);
}

// The count is passed apart from the entries so that a test can claim more entries than it writes,
// or a negative number of them.
std::vector<uint8_t> directory(const std::vector<FontEntry>& entries, int32_t count) {
  std::vector<uint8_t> out;
  put32(out, GR_FONTDIR_MAGIC);
  put32(out, static_cast<uint32_t>(count));
  for (const FontEntry& s : entries) {
    auto header = header_block(s);
    out.insert(out.end(), header.begin(), header.end());
  }
  return out;
}

// A fresh directory for fonts; the name rule lower-cases paths, so the name is
// kept in lower case.
fs::path fresh_dir(const std::string& tag) {
  // The process id keeps test programs that run at the same time apart. A death test child that
  // runs the test body again has another id, and so works in a directory of its own.
  fs::path dir = fs::path("/tmp") / ("bevel-bf-" + std::to_string(getpid()) + "-" + tag);
  // Process ids come round again, so files left under the same name by an earlier run are cleared
  // first.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The path is given with its closing slash, the form GrGetFontPath also shows once a search has
// taken the path from the environment.
void use_font_dir(const fs::path& dir) { GrSetFontPath((dir.string() + "/").c_str()); }

// Every family of the search table lives in one directory, so it is loaded once.
const std::vector<FontEntry> kSearchFonts = {
    {"a8x13", "a", 8, 13, true},    {"a8x14", "a", 8, 14, true},   {"a10x16", "a", 10, 16, true},
    {"b8x13", "b", 8, 13, true},    {"b4x7", "b", 4, 7, true},
    {"c8x13", "c", 8, 13, true},    {"c8x14", "c", 8, 14, true},
    {"efirst", "e", 8, 14, true},   {"esecond", "e", 8, 14, true},
    {"tlater", "t", 8, 13, true},   {"tearly", "t", 8, 13, true},
    {"pwide", "p", 50, 10, false},
    {"qfixed", "q", 20, 10, true},
    {"zheight0", "z", 8, 0, true},  {"zwidth0", "z", 0, 8, true},  {"zgood", "z", 8, 8, true},
    {"mtall", "m", 50, 16, false},  {"mshort", "m", 50, 3, false},
    {"wwide", "w", 16, 10, true},   {"wnarrow", "w", 3, 10, true},
};

struct SearchCase {
  const char* what;
  int width, height, magnify;
  const char* family;
  const char* expected;  // font name, or null for no font
  // Compared only when a font is expected; rows that expect null carry 0 here.
  int xmag, ymag;
};

// Costs grow with the unused space. For a 9x15 cell, a8x14 leaves one column and one row, a8x13
// one column and two rows, and a10x16 does not fit. With magnification, b4x7 doubled to 8x14
// leaves less over than b8x13 but pays for its steps, so b8x13 wins. Adding a font to a family can
// change the winner of that family's rows.
const SearchCase kSearchCases[] = {
    {"cost without magnification", 9, 15, 0, "a", "a8x14", 1, 1},
    {"cost with magnification", 9, 15, 1, "b", "b8x13", 1, 1},
    {"magnified twice", 16, 28, 1, "c", "c8x14", 2, 2},
    {"height below every entry", 9, 12, 0, "a", nullptr, 0, 0},
    {"first exact fit", 8, 14, 1, "e", "efirst", 1, 1},
    {"equal costs: the earlier entry", 9, 15, 0, "t", "tlater", 1, 1},
    {"proportional for any width", 1, 12, 0, "p", "pwide", 1, 1},
    {"proportional magnified alike", 1, 25, 1, "p", "pwide", 2, 2},
    {"fixed entry wider than the cell", 10, 12, 0, "q", nullptr, 0, 0},
    {"no family matches", 100, 100, 0, "nosuch", nullptr, 0, 0},
    {"empty pattern", 100, 100, 0, "", nullptr, 0, 0},
    {"pattern over families", 9, 15, 0, "x:c", "c8x14", 1, 1},
    {"cost of 32000 or more", 40000, 40000, 0, "a", nullptr, 0, 0},
    {"magnified cost of 32000 or more", 9, 2000000000, 1, "b", nullptr, 0, 0},
    {"zero height and width skipped", 9, 9, 1, "z", "zgood", 1, 1},
    // Each step of magnification costs 2: height 30 from 16 costs 14 + 0, from 3
    // costs 0 + 18, so the larger font wins (at 1 a step it would cost 9 and lose).
    {"magnified height: 2 a step", 1, 30, 1, "m", "mtall", 1, 1},
    {"magnified width: 2 a step", 30, 10, 1, "w", "wwide", 1, 1},
};

// The font files are written once for the suite and shared by its tests, so a test that alters one
// has to put it back. These searches run in the test process itself, where a loaded directory
// stays loaded; tests that need another directory run theirs in a child process.
class BestFont : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fresh_dir("search");
    for (const FontEntry& s : kSearchFonts) write_font(dir_, s);
    write_bytes(dir_ / "fonts.dir", directory(kSearchFonts, static_cast<int32_t>(kSearchFonts.size())));
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  void SetUp() override { use_font_dir(dir_); }
  static fs::path dir_;
};
fs::path BestFont::dir_;

TEST_F(BestFont, ChoosesByTheCostRules) {
  for (const SearchCase& c : kSearchCases) {
    SCOPED_TRACE(c.what);
    TextOption option{};
    // Marker values that the search does not produce: they must survive a failed search and be
    // gone after a successful one.
    option.fgcolor = 77;
    option.direct = 3;
    TextOption* got = GrFindBestFont(c.width, c.height, c.magnify, c.family, &option);
    if (c.expected == nullptr) {
      EXPECT_EQ(got, nullptr);
      EXPECT_EQ(option.fgcolor, 77) << "a failed search must leave the option alone";
      EXPECT_EQ(option.direct, 3);
      continue;
    }
    ASSERT_EQ(got, &option);
    // An assertion that stops the test, because the next line reads through the pointer.
    ASSERT_NE(option.font, nullptr);
    EXPECT_STREQ(option.font->name, c.expected);
    EXPECT_EQ(option.xmag, c.xmag);
    EXPECT_EQ(option.ymag, c.ymag);
    EXPECT_EQ(option.fgcolor, 0) << "the option is cleared before it is filled";
    EXPECT_EQ(option.direct, 0);
  }
}

TEST(FontDirectory, ExactFitSwitchesMagnificationOffAndSizesComeFromTheFile) {
  // The threadsafe style starts the test program afresh for the child instead of only forking, so
  // the child begins with no font directory loaded, whatever earlier tests did in this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The directory claims 8x14 while the file holds 8x7: the exact fit must not
  // magnify (14 / 7 would give 2), and the factors follow the loaded font.
  fs::path dir = fresh_dir("stale");
  write_font(dir, {"stale", "s", 8, 7, true});
  write_bytes(dir / "fonts.dir", directory({{"stale", "s", 8, 14, true}}, 1));
  // The second search asks for 17x15. The directory's 8x14 would give factors 17 / 8 = 2 and 15 /
  // 14 = 1, but the loaded 8x7 font gives 15 / 7 = 2 for the height, so a ymag of 2 shows that the
  // file's size was used.
  EXPECT_EXIT(
      {
        use_font_dir(dir);
        TextOption option{};
        bool ok = GrFindBestFont(8, 14, 1, "s", &option) == &option && option.xmag == 1 && option.ymag == 1;
        TextOption* again = GrFindBestFont(17, 15, 1, "s", &option);
        ok = ok && again == &option && option.ymag == 2 && option.xmag == 2;
        fs::remove_all(dir);
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // The child has removed the directory under its own process id; this one belongs to the parent.
  fs::remove_all(dir);
}

// Without an option to fill, the search allocates one, and the caller owns it and releases it with
// _GrFree.
TEST_F(BestFont, NullOptionGivesANewRecord) {
  TextOption* got = GrFindBestFont(9, 15, 0, "a", nullptr);
  ASSERT_NE(got, nullptr);
  EXPECT_STREQ(got->font->name, "a8x14");
  EXPECT_EQ(got->xmag, 1);
  _GrFree(got);
}

TEST_F(BestFont, MissingFontFileGivesNull) {
  // No other search in this suite expects a8x13, so a font loaded earlier cannot hide the missing
  // file.
  fs::remove(dir_ / "a8x13.fnt");
  TextOption option{};
  option.fgcolor = 5;
  // 8x13 is the only fit for a 9x13 cell of family "a".
  EXPECT_EQ(GrFindBestFont(9, 13, 0, "a", &option), nullptr);
  EXPECT_EQ(option.fgcolor, 5);
  // Entry 0 is a8x13. The checks above do not leave the test when they fail, so the shared
  // directory is made whole again either way.
  write_font(dir_, kSearchFonts[0]);
}

struct MatchCase {
  const char* pattern;
  const char* family;
  int expected;
};

// Alternatives are separated by colons and each must match the whole name, with case counting. An
// empty alternative matches the empty name when a colon follows it, as in "a::b" and ":b", but
// neither the empty pattern nor the end of "a:" counts as one. A star has to try again after a
// false start: in "*ab" against "aab" it must take the first 'a' and leave the second for the
// pattern.
TEST(FamilyPattern, MatchesWholeNames) {
  const MatchCase cases[] = {
      {"", "", 0},           {"", "times", 0},          {"*", "times", 1},
      {"*", "", 1},          {"t?mes", "times", 1},     {"t?mes", "tmes", 0},
      {"cour", "courier", 0}, {"cour*", "courier", 1},  {"cour*", "cour", 1},
      {"times:helv*", "times", 1}, {"times:helv*", "helvb", 1}, {"times:helv*", "helv", 1},
      {"times:helv*", "courier", 0}, {"a::b", "", 1},   {"a::b", "b", 1},
      {"a::b", "c", 0},      {"a:", "", 0},             {":b", "", 1},
      {"Times", "times", 0}, {"*ab", "aab", 1},         {"*ab", "aba", 0},
      {"t*s", "times", 1},   {"t*x", "times", 0},       {"*?", "", 0},
      {"*?", "x", 1},        {"*?s", "s", 0},           {"**x", "x", 1},
      {"?", "", 0},          {"*m*m", "mm", 1},         {"*m*m", "m", 0},
  };
  for (const MatchCase& c : cases)
    EXPECT_EQ(match(c.pattern, c.family), c.expected) << "pattern \"" << c.pattern << "\", family \"" << c.family << "\"";
}

// match_aux judges a single alternative and stops at its colon, so ":" is an empty alternative and
// matches the empty name. The "x" after the colon in the first case plays no part.
TEST(FamilyPattern, AlternativeEndsAtColon) {
  EXPECT_EQ(match_aux("times:x", "times"), 1);
  EXPECT_EQ(match_aux("tim", "times"), 0);
  EXPECT_EQ(match_aux("t*:x", "times"), 1);
  EXPECT_EQ(match_aux(":", ""), 1);
}

// The directory state lasts for the process, so each broken directory is tried in
// a child process: it must give null, and a good directory written afterwards must
// be found by the very next search.
struct BrokenCase {
  const char* what;
  std::vector<uint8_t> bytes;
  // False leaves fonts.dir out altogether, which is a different case from a file of no bytes.
  bool present;
};

std::vector<BrokenCase> broken_cases() {
  const std::vector<FontEntry> one = {{"good", "g", 8, 8, true}};
  auto wrong_magic = directory(one, 1);
  // Flipping every bit changes the byte whatever its value, so the magic cannot match by chance.
  wrong_magic[0] ^= 0xFF;
  auto whole = directory(one, 1);
  // Enough entries that the reader's storage has to grow before the file runs out.
  std::vector<FontEntry> many(600, {"many", "m", 8, 8, true});
  // The short header keeps 6 of its 8 bytes, that is the magic and half of the count. The last
  // case is well formed, but its one entry has height 0, so nothing usable remains.
  return {
      {"missing", {}, false},
      {"empty file", {}, true},
      {"short header", std::vector<uint8_t>(whole.begin(), whole.begin() + 6), true},
      {"wrong magic", wrong_magic, true},
      {"count 0", directory({}, 0), true},
      {"negative count", directory(one, -1), true},
      {"count larger than the file", directory(one, 3), true},
      {"huge count", directory(one, 0x7FFFFFFF), true},
      {"count beyond a long file", directory(many, 1000), true},
      {"only unusable entries", directory({{"bad", "g", 8, 0, true}}, 1), true},
  };
}

TEST(FontDirectory, BrokenDirectoryGivesNullAndIsTriedAgain) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<FontEntry> good = {{"good", "g", 8, 8, true}};
  for (const BrokenCase& c : broken_cases()) {
    SCOPED_TRACE(c.what);
    fs::path dir = fresh_dir("broken");
    // The font file is good in every case, so a null result can only come from the directory.
    write_font(dir, good[0]);
    if (c.present) write_bytes(dir / "fonts.dir", c.bytes);
    // The exit code tells which step went wrong: 1 or 2 for a font found through the broken
    // directory, 3 when the repaired one is not picked up. The search is made twice because a
    // failed load must not leave a state that the next search takes for a loaded directory.
    EXPECT_EXIT(
        {
          use_font_dir(dir);
          if (GrFindBestFont(8, 8, 0, "g", nullptr) != nullptr) std::exit(1);
          if (GrFindBestFont(8, 8, 0, "g", nullptr) != nullptr) std::exit(2);
          write_bytes(dir / "fonts.dir", directory(good, 1));
          TextOption* got = GrFindBestFont(8, 8, 0, "g", nullptr);
          bool ok = got != nullptr && std::strcmp(got->font->name, "good") == 0;
          _GrFree(got);
          fs::remove_all(dir);
          std::exit(ok ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    fs::remove_all(dir);
  }
}

// A directory of a million entries of which one is usable, the rest zeros (a hole
// in a sparse file): the entries kept are the usable ones, not the million.
TEST(FontDirectory, MemoryFollowsTheUsableEntries) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  constexpr int kEntries = 1'000'000;
  const std::vector<FontEntry> good = {{"good", "g", 8, 8, true}};
  fs::path dir = fresh_dir("padded");
  write_font(dir, good[0]);
  // The header claims a million entries while only one is written, 8 + 48 = 56 bytes; the
  // extension below supplies the rest as zeros.
  const std::vector<uint8_t> bytes = directory(good, kEntries);
  write_bytes(dir / "fonts.dir", bytes);
  // The size minus the 8-byte header is the 48 bytes of one entry, so the file grows to 8 +
  // 1,000,000 * 48 = 48,000,008 bytes, just what the count promises.
  texttest::extendSparse((dir / "fonts.dir").string(), 8 + off_t{kEntries} * static_cast<off_t>(bytes.size() - 8));
  // The limit is 1 MiB, far below the 48 MB that keeping every entry would take. The first reading
  // comes after the path is set, so that only the load is measured.
  EXPECT_EXIT(
      {
        use_font_dir(dir);
        const size_t before = texttest::heapInUse();
        if (load_fontDB() != 1) std::exit(1);
        if (texttest::heapInUse() - before > (size_t{1} << 20)) std::exit(2);
        TextOption* got = GrFindBestFont(8, 8, 0, "g", nullptr);
        std::exit(got != nullptr && std::strcmp(got->font->name, "good") == 0 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
  fs::remove_all(dir);
}

TEST(FontDirectory, UnsetPathIsTakenFromTheSettingAtTheFirstSearch) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<FontEntry> good = {{"envfont", "g", 8, 8, true}};
  fs::path dir = fresh_dir("env");
  write_font(dir, good[0]);
  write_bytes(dir / "fonts.dir", directory(good, 1));
  // The setting names the directory without a closing slash, and the path reads back with one. It
  // must still be empty before the search, which shows that the search itself reads the setting; a
  // child process is needed because other tests set the path.
  EXPECT_EXIT(
      {
        setenv(GR_FONT_ENV, dir.c_str(), 1);
        bool ok = GrGetFontPath()[0] == '\0';
        TextOption option{};
        ok = ok && GrFindBestFont(8, 8, 0, "g", &option) == &option;
        ok = ok && std::string(GrGetFontPath()) == dir.string() + "/";
        fs::remove_all(dir);
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  fs::remove_all(dir);
}

TEST(FontDirectory, IsReadOnceForTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<FontEntry> good = {{"once", "g", 8, 8, true}};
  fs::path dir = fresh_dir("once");
  write_font(dir, good[0]);
  write_bytes(dir / "fonts.dir", directory(good, 1));
  // The three bytes written over the directory could not be loaded, so a second result of 1 means
  // that the file was not read again and the entries in memory still serve.
  EXPECT_EXIT(
      {
        use_font_dir(dir);
        bool ok = load_fontDB() == 1;
        write_bytes(dir / "fonts.dir", {1, 2, 3});
        ok = ok && load_fontDB() == 1;
        TextOption option{};
        ok = ok && GrFindBestFont(8, 8, 0, "g", &option) == &option;
        fs::remove_all(dir);
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  fs::remove_all(dir);
}

// Two entries make 8 + 2 * 48 = 104 bytes. The prefix of 56 bytes holds one complete entry and
// must fail as well, since the count says two.
TEST(FontDirectory, EveryTruncationFailsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<FontEntry> fonts = {{"one", "g", 8, 8, true}, {"two", "g", 6, 6, false}};
  const auto full = directory(fonts, 2);
  fs::path dir = fresh_dir("prefix");
  // Failed loads leave the directory unloaded, so one process can try every prefix.
  EXPECT_EXIT(
      {
        use_font_dir(dir);
        for (size_t n = 0; n < full.size(); ++n) {
          // write_bytes truncates the file first, so each prefix replaces the one before it. Exit
          // code 10 marks a prefix that was accepted, 11 a complete directory that was not.
          write_bytes(dir / "fonts.dir", std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(n)));
          if (load_fontDB() != 0) std::exit(10);
        }
        write_bytes(dir / "fonts.dir", full);
        bool ok = load_fontDB() == 1;
        fs::remove_all(dir);
        std::exit(ok ? 0 : 11);
      },
      ::testing::ExitedWithCode(0), "");
  fs::remove_all(dir);
}

}  // namespace
