// How the kit ends a program: a script that runs out, a bad setting, a mode that
// cannot be set; and what it leaves behind (BEVEL_SHOT). Each runs in a child.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bevel/kit.h"

namespace {

// The directory is made on demand, which does nothing if it already exists. The file itself is not
// created, so callers can use the path for a picture that the kit has yet to write.
std::string temp_path(const std::string& name) {
  std::filesystem::create_directories(BEVEL_TEST_TMP);
  return std::string(BEVEL_TEST_TMP) + "/" + name;
}

// The stream is a temporary that is closed at the end of its statement, so the text is on disk
// before the path is returned. A script left by an earlier run is overwritten.
std::string write_script(const std::string& name, const std::string& text) {
  std::string path = temp_path(name);
  std::ofstream(path) << text;
  return path;
}

// The child starts from a fresh process, so the settings it reads once are its own.
class ExitPaths : public ::testing::Test {
 protected:
  // GoogleTest restores its flags after each test, so the style is set again before every one.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ExitPaths, AScriptThatRunsOutEndsTheWaitWithStatusTwo) {
  // The first wait takes the press. The second asks for another press, so it discards the release,
  // finds the script at its end and must exit instead of blocking for good.
  std::string script = write_script("short.txt", "press 5 5\nrelease 5 5\n");
  std::string shot = temp_path("ran-out.png");
  // A picture left by an earlier run would satisfy the exists() check below, so it is removed
  // first.
  std::filesystem::remove(shot);
  auto run = [&] {
    setenv("BEVEL_INPUT", script.c_str(), 1);
    setenv("BEVEL_SHOT", shot.c_str(), 1);
    GrSetMode(6);
    MouseInit();
    MouseEvent e;
    MouseGetEvent(M_BUTTON_DOWN, &e);
    MouseGetEvent(M_BUTTON_DOWN, &e);  // the release is dropped, then nothing is left
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(2),
              "^bevel: input script " + script + " ran out while the program waits for input\n$");
  EXPECT_TRUE(std::filesystem::exists(shot)) << "the picture is saved on the way out";
}

TEST_F(ExitPaths, WithoutAScriptThereIsNoMouseAndAWaitEnds) {
  EXPECT_EXIT(
      {
        unsetenv("BEVEL_INPUT");
        GrSetMode(6);
        std::exit(MouseDetect() == 0 ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
  // A script with nothing but a key in it is enough for a mouse to be reported: the presence of
  // the script decides, not its contents.
  EXPECT_EXIT(
      {
        std::string script = write_script("one-key.txt", "key a\n");
        setenv("BEVEL_INPUT", script.c_str(), 1);
        GrSetMode(6);
        std::exit(MouseDetect() == 1 ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
  // No mode is set here, so this also shows that a wait in text mode ends the program. The message
  // differs from that of a script that has run out, but the status is the same 2.
  EXPECT_EXIT(
      {
        unsetenv("BEVEL_INPUT");
        getkey();
      },
      testing::ExitedWithCode(2), "^bevel: no input script \\(BEVEL_INPUT\\) while the program waits for input\n$");
}

TEST_F(ExitPaths, APollingLoopAfterTheScriptEndsIsEndedToo) {
  // Two keys, so the counter in the loop reaches 2 at most. Status 3 would mean that a key came
  // from somewhere else.
  std::string script = write_script("keys.txt", "key a\nwait 50\nkey up\n");
  auto run = [&] {
    setenv("BEVEL_INPUT", script.c_str(), 1);
    GrSetMode(6);
    int keys = 0;
    // The loop never blocks once the keys are gone, as kbhit() is then all it calls. The kit has
    // to end the program from inside that poll, or the child would spin forever.
    for (;;) {
      if (kbhit()) keys += getkey() != 0;
      if (keys > 2) std::exit(3);
    }
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(2), "ran out");
}

TEST_F(ExitPaths, ScriptKeysReachGetkeyInOrder) {
  std::string script = write_script("order.txt", "key a\nkey f12\nkey 27\n");
  auto run = [&] {
    setenv("BEVEL_INPUT", script.c_str(), 1);
    GrSetMode(6);
    // Initializers in one declaration run from left to right, so a, b and c take the keys in
    // script order. Using getch() for the middle one shows that it reads from the same queue as
    // getkey().
    int a = getkey(), b = getch(), c = getkey();
    // The script may give a key as a character, a name or a number; 27 arrives as KEY_ESC.
    std::exit(a == 'a' && b == KEY_F12 && c == KEY_ESC ? 0 : 3);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

TEST_F(ExitPaths, ScriptedEventsCarryMadeUpTimesAndPositions) {
  std::string script = write_script("times.txt", "move 30 40\npress 50 60 right\nwait 100\nrelease 70 80 right\n");
  auto run = [&] {
    setenv("BEVEL_INPUT", script.c_str(), 1);
    GrSetMode(6);
    MouseInit();
    MouseEvent down, up;
    // Waiting for a button press skips the move to 30,40 that comes first, so the position must be
    // that of the press, 50,60.
    MouseGetEvent(M_BUTTON_DOWN, &down);
    MouseGetEvent(M_BUTTON_UP, &up);
    // The buttons field is the state after the event: M_RIGHT once pressed, 0 once released. The
    // "wait 100" between the two must show up as a time difference of at least 100.
    bool ok = down.flags == M_RIGHT_DOWN && down.x == 50 && down.y == 60 && down.buttons == M_RIGHT &&
              up.flags == M_RIGHT_UP && up.x == 70 && up.buttons == 0 && up.time - down.time >= 100;
    if (!ok) {
      // The exit status alone cannot say which part was wrong, so the child prints both events
      // before it leaves.
      std::fprintf(stderr, "down %d at %d,%d t%d; up %d at %d t%d\n", down.flags, down.x, down.y, down.time,
                   up.flags, up.x, up.time);
    }
    std::exit(ok ? 0 : 3);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

TEST_F(ExitPaths, AMalformedScriptNamesFileAndLine) {
  std::string script = write_script("bad.txt", "move 1 2\n\nclick 3 4\n");
  EXPECT_EXIT(
      {
        setenv("BEVEL_INPUT", script.c_str(), 1);
        GrSetMode(6);
        MouseDetect();
      },
      testing::ExitedWithCode(1), "^bevel: input script " + script + ", line 3: unknown command \"click\"");
  EXPECT_EXIT(
      {
        setenv("BEVEL_INPUT", "/nonexistent/script.txt", 1);
        GrSetMode(6);
        MouseDetect();
      },
      testing::ExitedWithCode(1), "^bevel: input script /nonexistent/script.txt: cannot open");
  // A directory can exist and still be no script, so it gets a message of its own instead of the
  // "cannot open" one.
  EXPECT_EXIT(
      {
        setenv("BEVEL_INPUT", BEVEL_TEST_TMP, 1);  // a directory
        GrSetMode(6);
        MouseDetect();
      },
      testing::ExitedWithCode(1), "^bevel: input script [^\n]*: not a regular file \\(BEVEL_INPUT names a directory\\)\n$");
}

TEST_F(ExitPaths, ABadDriverSettingEndsWithItsMessage) {
  // The message quotes the whole setting before the reason, so a user can see which value was
  // read.
  EXPECT_EXIT(
      {
        setenv("BEVEL_DRIVER", "memory 640x480x7", 1);
        GrSetMode(7);
      },
      testing::ExitedWithCode(1), "^bevel: BEVEL_DRIVER=\"memory 640x480x7\": unsupported colour count 7.*\n$");
  // Mode 7 is 640x480 in 256 colours by default. The size, colour count and adapter from the
  // setting win over that, although GrSetMode() is given none of them.
  EXPECT_EXIT(
      {
        setenv("BEVEL_DRIVER", "memory 320x200x16 adapter=2", 1);
        GrSetMode(7);
        std::exit(GrScreenX() == 320 && GrScreenY() == 200 && GrNumColors() == 16 && GrAdapterType() == 2 ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(ExitPaths, AModeThatCannotBeSetEndsWithOneLine) {
  struct Row {
    int mode, width, height, colors;
    const char* says;
  };
  // A 0 leaves that value to the mode, so {6, 0, 0, 100} fails on its colour count and not on its
  // size. A negative or huge size is refused with the same words.
  const Row rows[] = {
      {12, 0, 0, 0, "no such mode"},
      {-1, 0, 0, 0, "no such mode"},
      {6, 0, 0, 100, "unsupported colour count"},
      {6, -640, 0, 0, "unsupported size"},
      {9, 100000, 10, 0, "unsupported size"},
  };
  for (const Row& r : rows) {
    // The status is 1, as for a bad setting, and the pattern allows a minus sign for mode -1. It
    // ends in a single newline, so a second line of output would fail the match.
    EXPECT_EXIT(GrSetMode(r.mode, r.width, r.height, r.colors), testing::ExitedWithCode(1),
                std::string("^bevel: cannot set video mode -?[0-9]+[^\n]*") + r.says + "[^\n]*\n$")
        << "mode " << r.mode;
  }
}

TEST_F(ExitPaths, AProgramEndingInGraphicsModeStillLeavesItsPicture) {
  std::string shot = temp_path("at-exit.png");
  std::filesystem::remove(shot);
  EXPECT_EXIT(
      {
        setenv("BEVEL_SHOT", shot.c_str(), 1);
        GrSetMode(6);
        GrClearScreen(2);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_TRUE(std::filesystem::exists(shot));
}

TEST(Modes, TheTableAndTextMode) {
  struct Row {
    int mode, width, height, colors;
  };
  // Modes 6 and 7 have the same size and colour count, so GrCurrentMode() is what tells them
  // apart.
  for (Row r : {Row{4, 640, 480, 2}, Row{5, 640, 480, 16}, Row{6, 640, 480, 256}, Row{7, 640, 480, 256},
                Row{8, 800, 600, 256}, Row{9, 640, 480, 32768}}) {
    GrSetMode(r.mode);
    EXPECT_TRUE(GrInGraphicsMode());
    EXPECT_EQ(GrCurrentMode(), r.mode);
    EXPECT_EQ(GrMaxX(), r.width - 1) << r.mode;
    EXPECT_EQ(GrMaxY(), r.height - 1) << r.mode;
    EXPECT_EQ(GrNumColors(), r.colors) << r.mode;
    // 32768 colours do not fit in one byte, so that mode takes two per pixel; the palette modes
    // take one, even with just 2 colours.
    EXPECT_EQ(GrScreenContext()->frame->bytes_per_pixel, r.colors == 32768 ? 2 : 1);
    // On a cache line, so that the rows of a mode whose pitch is a multiple of 64 are too.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(GrScreenContext()->frame->data) % 64, 0u) << r.mode;
  }
  // A width and height passed with the mode replace the ones from the table.
  GrSetMode(6, 100, 50);
  EXPECT_EQ(GrSizeX(), 100);
  EXPECT_EQ(GrSizeY(), 50);
  GrSetMode(1);
  EXPECT_FALSE(GrInGraphicsMode());
  // Text mode counts in characters: 80 by 25, so the highest positions are 79 and 24.
  EXPECT_EQ(GrMaxX(), 79);
  EXPECT_EQ(GrMaxY(), 24);
  EXPECT_EQ(GrScreenContext(), nullptr);
  GrFilledBox(0, 0, 10, 10, 1);  // no frame: nothing to do, and no harm
  // With no frame to read, the answer is -1, which cannot be mistaken for a colour number.
  EXPECT_EQ(GrPixel(0, 0), -1);
}

TEST(Modes, LeavingGraphicsModeSavesTheLastPicture) {
  std::string shot = temp_path("last.png");
  std::filesystem::remove(shot);
  // This test runs in the test process and not in a child, so the variable has to be unset again
  // or later mode switches would see it too.
  setenv("BEVEL_SHOT", shot.c_str(), 1);
  GrSetMode(5);
  GrClearScreen(3);
  // Drawing alone writes nothing. The file appears when GrSetMode(1) leaves graphics mode, while
  // the frame can still be read.
  EXPECT_FALSE(std::filesystem::exists(shot));
  GrSetMode(1);
  unsetenv("BEVEL_SHOT");
  EXPECT_TRUE(std::filesystem::exists(shot));
  EXPECT_GT(std::filesystem::file_size(shot), 0u);
}

}  // namespace
