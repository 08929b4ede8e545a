/*
 * Tests what initialize() returns and leaves in color_table, Wcp and the font path for different
 * states of COLOR.DAT and PCOL.DAT. The fixture makes a temporary directory, a test writes its
 * files there, and run_in starts up inside it within a death test's child process. Checks on the
 * globals have to run in that child, because its changes never reach the parent. The verdict comes
 * back as an exit status, with 0 for success, and details go to stderr.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/initialize.h"
#include "bevel/window.h"

namespace fs = std::filesystem;

namespace {

const char* const colour_file =
    "Color_Table {\n"
    "  255 0 0 RED\n"
    "  192 192 192 LIGHTGRAY\n"
    "  0 0 0 END\n"
    "}\n";

// BLACK and WHITE are not in colour_file, so these two roles can only resolve through the table's
// built-in colours.
const char* const scheme_file =
    "Win_Colors {\n"
    "  background RED\n"
    "  window LIGHTGRAY\n"
    "  char_in_win BLACK\n"
    "  char_act_title WHITE\n"
    "  END END\n"
    "}\n";

// Each run of start-up needs the program's fresh global table and scheme, so it
// happens in a child process of its own, in a directory holding only the files
// given.
class Initialize : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/bevel-initialize-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const char* name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }

  // Runs start-up in the directory and ends the child with 0 if `check` holds.
  template <typename Check>
  static void run_in(const fs::path& dir, int expected_result, Check check) {
    // The statuses tell failures apart: 3 for the directory, 1 for the wrong result, 2 for a
    // failed check. Changing directory here leaves the parent's own working directory alone.
    if (chdir(dir.c_str()) != 0) std::_Exit(3);
    const int result = initialize();
    if (result != expected_result) {
      std::fprintf(stderr, "initialize() gave %d\n", result);
      std::_Exit(1);
    }
    std::_Exit(check() ? 0 : 2);
  }

  fs::path dir_;
};

bool scheme_untouched() {
  // Walks the scheme as 19 ints in a row, so it relies on background being the first of them and
  // on nothing else lying between.
  const int* field = &Wcp.background;
  for (int i = 0; i < 19; ++i) {
    if (field[i] != 0) {
      std::fprintf(stderr, "scheme field %d is %d\n", i, field[i]);
      return false;
    }
  }
  return true;
}

// Hands the condition back, so checks chain with && and the first failure is the only one printed.
bool report(bool ok, const char* what) {
  if (!ok) std::fprintf(stderr, "failed: %s\n", what);
  return ok;
}

}  // namespace

TEST_F(Initialize, BothFilesReadInOrderAndFontPathSet) {
  write("COLOR.DAT", colour_file);
  write("PCOL.DAT", scheme_file);
  EXPECT_EXIT(run_in(dir_, 1,
                     [] {
                       const int red = color_table.c("RED");
                       // Two built-ins plus RED, LIGHTGRAY and END make 5: the END row takes an
                       // entry too.
                       return report(color_table.count == 5, "table holds 5 entries") &&
                              report(red != -1, "RED defined") &&
                              report(Wcp.background == red, "background from the table") &&
                              report(Wcp.window == color_table.c("LIGHTGRAY"), "window") &&
                              report(Wcp.char_in_win == GrBlack(), "char_in_win") &&
                              report(Wcp.char_act_title == GrWhite(), "char_act_title") &&
                              report(Wcp.button_face == 0, "unnamed role stays 0") &&
                              report(std::string(GrGetFontPath()) == "./", "font path");
                     }),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(Initialize, EitherFileMissingReadsNothing) {
  for (const char* present : {"COLOR.DAT", "PCOL.DAT"}) {
    SCOPED_TRACE(std::string("only ") + present);
    // Both rounds share one directory, so the file from the round before has to go first. Removing
    // a file that does not exist is no error.
    fs::remove(dir_ / "COLOR.DAT");
    fs::remove(dir_ / "PCOL.DAT");
    write(present, std::string(present) == "COLOR.DAT" ? colour_file : scheme_file);
    EXPECT_EXIT(run_in(dir_, 0,
                       [] {
                         return report(color_table.count == 2, "table keeps its built-ins") &&
                                scheme_untouched() &&
                                report(std::string(GrGetFontPath()).empty(), "font path unset");
                       }),
                ::testing::ExitedWithCode(0), "");
  }
  // Last case: neither file is there.
  fs::remove(dir_ / "COLOR.DAT");
  fs::remove(dir_ / "PCOL.DAT");
  EXPECT_EXIT(run_in(dir_, 0, [] { return scheme_untouched(); }), ::testing::ExitedWithCode(0), "");
}

// A FIFO, a directory or a device under either name is a file that cannot be
// opened: nothing is read, nothing waits for a writer, nothing throws.
TEST_F(Initialize, ANonRegularFileCountsAsMissing) {
  const char* const kinds[] = {"fifo", "folder", "device"};
  for (const char* odd : {"COLOR.DAT", "PCOL.DAT"}) {
    for (const char* kind : kinds) {
      SCOPED_TRACE(std::string(odd) + " as a " + kind);
      fs::remove_all(dir_ / "COLOR.DAT");
      fs::remove_all(dir_ / "PCOL.DAT");
      // Both files start out valid and only the odd one is then replaced, so the result of 0 can
      // come from that one alone.
      write("COLOR.DAT", colour_file);
      write("PCOL.DAT", scheme_file);
      fs::remove(dir_ / odd);
      const std::string k = kind;
      if (k == "fifo") {
        ASSERT_EQ(mkfifo((dir_ / odd).c_str(), 0600), 0);
      }
      if (k == "folder") fs::create_directory(dir_ / odd);
      if (k == "device") fs::create_symlink("/dev/zero", dir_ / odd);
      EXPECT_EXIT(run_in(dir_, 0,
                         [] {
                           return report(color_table.count == 2, "table keeps its built-ins") &&
                                  scheme_untouched();
                         }),
                  ::testing::ExitedWithCode(0), "");
    }
  }
}

TEST_F(Initialize, WrongFirstWordLeavesOnlyTheBuiltInColours) {
  // Color_Table has 11 characters, so the offset skips just that word and the rest of the file
  // stays well formed.
  write("COLOR.DAT", std::string("Colour_Table") + (colour_file + 11));
  write("PCOL.DAT", scheme_file);
  EXPECT_EXIT(run_in(dir_, 1,
                     [] {
                       return report(color_table.count == 2, "table keeps its built-ins") &&
                              report(Wcp.background == -1, "RED missing") &&
                              report(Wcp.window == -1, "LIGHTGRAY missing") &&
                              report(Wcp.char_in_win == GrBlack(), "BLACK built in") &&
                              report(Wcp.char_act_title == GrWhite(), "WHITE built in");
                     }),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(Initialize, MalformedFilesStillCountAsRead) {
  // The result is 1 although neither file holds anything usable: it tells that both could be
  // opened, not that their contents made sense.
  write("COLOR.DAT", "\x01\x02 garbage");
  write("PCOL.DAT", "");
  EXPECT_EXIT(run_in(dir_, 1, [] { return scheme_untouched(); }), ::testing::ExitedWithCode(0),
              "");
}
