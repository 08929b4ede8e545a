// The colour files are outside input: whatever stands under their names (a FIFO, a
// device, a directory, an endless file) must give a missing file or a short read at
// once, never a wait, an exception or memory without bound.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ios>
#include <sstream>
#include <streambuf>
#include <string>

#include "bevel/window.h"
#include "toolkit/data_file.h"
#include "toolkit/wordread.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t sparse_size = std::uintmax_t{1} << 32;  // 4 GiB, no blocks

class OddFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder per test and depth: ctest runs the tests of this file side by side.
    dir_ = fs::temp_directory_path() /
           ("bevel-odd-files-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "folder");
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir_ / "zero");
    std::ofstream(dir_ / "regular", std::ios::binary) << "Color_Table { 1 2 3 END }";
    std::ofstream(dir_ / "sparse", std::ios::binary) << "Color_Table {\n  1 2 3 ";
    fs::resize_file(dir_ / "sparse", sparse_size);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(OddFiles, OnlyRegularFilesOpenAndNoneWaits) {
  const struct {
    const char* name;
    bool opens;
  } cases[] = {
      {"regular", true}, {"sparse", true},  {"missing", false},
      {"fifo", false},   {"folder", false}, {"zero", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DataFile file(path(c.name).c_str());
    EXPECT_EQ(file.is_open(), c.opens);
    EXPECT_EQ(file.fail(), !c.opens);
    String word;
    EXPECT_EQ(static_cast<bool>(file >> word), c.opens);
  }
  DataFile none(nullptr);
  EXPECT_FALSE(none.is_open());
}

TEST_F(OddFiles, ARegularFileReadsWhole) {
  DataFile file(path("regular").c_str());
  Color_Table table;
  file >> table;
  EXPECT_FALSE(file.fail());
  EXPECT_EQ(table.count, GrNumColors() == 2 ? 2 : 3);
}

// A name of NUL bytes that runs on for gigabytes ends the read at its 256th byte.
TEST_F(OddFiles, AnEndlessWordEndsTheRead) {
  DataFile colours(path("sparse").c_str());
  Color_Table table;
  colours >> table;
  EXPECT_TRUE(colours.fail());
  EXPECT_FALSE(colours.bad());
  EXPECT_EQ(table.count, 2) << "the entry without a name is not added";

  std::ofstream(dir_ / "scheme", std::ios::binary) << "Win_Colors {\n  background ";
  fs::resize_file(dir_ / "scheme", sparse_size);
  DataFile scheme(path("scheme").c_str());
  Win_Colors colors{};
  scheme >> colors;
  EXPECT_TRUE(scheme.fail());
  EXPECT_EQ(colors.background, 0);
}

// A stream buffer that throws from its read, as a file stream over a directory does.
struct ThrowingBuffer : std::streambuf {
  int_type underflow() override { throw std::ios_base::failure("read error"); }
};

// Every reader of the colour files on a stream whose buffer throws, and on a file
// stream opened on a directory: the stream ends bad, no exception gets out.
TEST_F(OddFiles, AThrowingBufferLeavesTheStreamBad) {
  const struct {
    const char* reader;
    std::function<void(std::istream&)> read;
  } readers[] = {
      {"word", [](std::istream& in) { String w; in >> w; }},
      {"number", [](std::istream& in) { int v = 0; read_number(in, v); }},
      {"space", [](std::istream& in) { skip_word_space(in); }},
      {"colour table", [](std::istream& in) { Color_Table t; in >> t; }},
      {"scheme", [](std::istream& in) { Win_Colors s{}; in >> s; }},
  };
  for (const auto& r : readers) {
    SCOPED_TRACE(r.reader);
    ThrowingBuffer buffer;
    std::istream in(&buffer);
    EXPECT_NO_THROW(r.read(in));
    EXPECT_TRUE(in.bad());

    std::ifstream folder(path("folder"), std::ios::binary);
    EXPECT_NO_THROW(r.read(folder));
    EXPECT_TRUE(folder.fail());
  }
}

}  // namespace

TEST(WordLength, TheLongestWordIsReadAndOneMoreByteEndsTheRead) {
  const std::string longest(max_word_length, 'w');
  std::istringstream fits(longest + " next");
  String word;
  ASSERT_TRUE(static_cast<bool>(fits >> word));
  EXPECT_EQ(word.length(), max_word_length);
  EXPECT_TRUE(static_cast<bool>(fits >> word));
  EXPECT_TRUE(word == "next");

  std::istringstream too_long(longest + "w next");
  word = "stale";
  EXPECT_FALSE(static_cast<bool>(too_long >> word));
  EXPECT_EQ(word.length(), 0u);
  EXPECT_FALSE(too_long.eof()) << "the read stopped in the word, not at the end";
}
