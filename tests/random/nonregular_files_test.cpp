// Font and directory names are outside input: one that names a FIFO, a directory
// or a device must give "no font" at once, never a wait for ever or a crash.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "bevel/detail/text.h"

namespace {

namespace fs = std::filesystem;

class SpecialFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder per test: ctest runs the tests of this file side by side.
    dir_ = fs::path(BEVEL_TEST_TMP) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "folder.fnt");
    ASSERT_EQ(mkfifo((dir_ / "fifo.fnt").c_str(), 0600), 0);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(SpecialFiles, AreNoFonts) {
  for (const char* name : {"fifo.fnt", "folder.fnt"}) {
    EXPECT_EQ(GrLoadFont((dir_ / name).c_str()), nullptr) << name;
    EXPECT_EQ(_GrFileOpen((dir_ / name).c_str()), -1) << name;
  }
  EXPECT_EQ(_GrFileOpen("/dev/null"), -1);
}

TEST_F(SpecialFiles, AreNoFontDirectory) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* kind : {"fifo", "folder"}) {
    EXPECT_EXIT(
        {
          fs::path d = dir_ / kind;
          fs::create_directories(d);
          if (std::string(kind) == "fifo") mkfifo((d / "fonts.dir").c_str(), 0600);
          else fs::create_directories(d / "fonts.dir");
          GrSetFontPath(d.c_str());
          std::exit(load_fontDB() == 0 && GrFindBestFont(8, 8, 0, "*", nullptr) == nullptr ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "")
        << kind;
  }
}

}  // namespace
