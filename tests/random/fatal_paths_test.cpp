// The ways the kit and the text layer end a program, each in a child: the display is
// back in text mode when the program exits (a handler registered by the child says
// so after the kit's own line), the kit's line names the cause, and the status is
// the path's own. Then the font tools' errors on files they cannot use.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "kit/test_support.h"
#include "bevel/kit.h"
#include "bevel/detail/text.h"

namespace {

namespace fs = std::filesystem;

std::string temp_path(const std::string& name) {
  fs::create_directories(BEVEL_TEST_TMP);
  return std::string(BEVEL_TEST_TMP) + "/" + name;
}

// Registered in the child before the fatal call: it runs after the kit has written
// its line, and tells whether the display went back to text mode.
void say_display_mode() { std::fputs(GrInGraphicsMode() ? "still in graphics mode\n" : "text mode\n", stderr); }

void watch_exit() {
  GrInGraphicsMode();  // the kit's screen exists before the handler, so it outlives it
  std::atexit(say_display_mode);
}

// A driver whose display never opens.
class RefusingDriver final : public bevel::kit::Driver {
 public:
  const char* name() const override { return "refusing"; }
  bool open(const GrFrame&, std::string* error) override {
    *error = "no display for this test";
    return false;
  }
  void close() override {}
  bool has_mouse() override { return false; }
  void pump(int) override {}
  void present() override {}
  void palette_changed() override {}
};

struct FatalCase {
  const char* what;
  std::function<void()> run;
  int status;
  std::string line;  // the whole line, as a regular expression
};

TEST(FatalPaths, EachRestoresTextModeWritesOneLineAndExitsWithItsStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string script = temp_path("two-events.txt");
  std::ofstream(script) << "press 3 3\nrelease 3 3\n";
  const std::string bad_script = temp_path("bad.txt");
  std::ofstream(bad_script) << "move 1 2\nwiggle\n";
  const FatalCase cases[] = {
      {"unknown word in the driver setting",
       [] {
         setenv("BEVEL_DRIVER", "memory 64x48 sparkle", 1);
         watch_exit();
         GrSetMode(7);
       },
       1, "bevel: BEVEL_DRIVER=\"memory 64x48 sparkle\": unknown word \"sparkle\"[^\n]*"},
      {"mode that cannot be set, from graphics mode",
       [] {
         watch_exit();
         GrSetMode(6, 64, 48);
         GrSetMode(12);
       },
       1, "bevel: cannot set video mode 12: no such mode \\(0-9\\)"},
      {"size that cannot be set, from graphics mode",
       [] {
         watch_exit();
         GrSetMode(9, 64, 48);
         GrSetMode(6, 9000, 10);
       },
       1, "bevel: cannot set video mode 6 \\(9000x10x256\\): unsupported size[^\n]*"},
      {"driver that cannot open the display",
       [] {
         watch_exit();
         bevel::kit::kit_use_driver(std::make_unique<RefusingDriver>());
         GrSetMode(6, 64, 48);
       },
       1, "bevel: cannot set video mode 6 \\(64x48x256\\): refusing driver: no display for this test"},
      {"sdl driver named without a display",
       [] {
         unsetenv("DISPLAY");
         unsetenv("WAYLAND_DISPLAY");
         setenv("SDL_VIDEODRIVER", "x11", 1);
         setenv("BEVEL_DRIVER", "sdl", 1);
         watch_exit();
         GrSetMode(6, 64, 48);
       },
       1, "bevel: BEVEL_DRIVER names the sdl driver, but [^\n]*"},
      {"input script that runs out while the program waits",
       [&script] {
         setenv("BEVEL_INPUT", script.c_str(), 1);
         watch_exit();
         GrSetMode(6, 64, 48);
         MouseInit();
         MouseEvent e;
         MouseGetEvent(M_BUTTON_DOWN, &e);
         MouseGetEvent(M_BUTTON_DOWN, &e);
       },
       2, "bevel: input script " + script + " ran out while the program waits for input"},
      {"input script with a bad line",
       [&bad_script] {
         setenv("BEVEL_INPUT", bad_script.c_str(), 1);
         watch_exit();
         GrSetMode(6, 64, 48);
         MouseDetect();
       },
       1, "bevel: input script " + bad_script + ", line 2: unknown command \"wiggle\"[^\n]*"},
      {"default font missing while text is drawn in graphics mode",
       [] {
         setenv("BEVEL_DRIVER", "memory adapter=2", 1);
         watch_exit();
         GrSetMode(6, 64, 48);
         GrTextXY(0, 0, "x", 15, 0);
       },
       1, "Cannot find default font: \"@:pc8x14\\.fnt\""},
  };
  for (const FatalCase& c : cases) {
    EXPECT_EXIT(c.run(), ::testing::ExitedWithCode(c.status), "^" + c.line + "\ntext mode\n$") << c.what;
  }
}

struct ToolRun {
  int status;
  std::string output;
};

ToolRun run_tool(const std::string& command) {
  ToolRun r{-1, {}};
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p) != nullptr) r.output += buf;
  int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

// A font file the tools can read: written by the converter from a one-glyph BDF.
std::string make_font() {
  std::string bdf = temp_path("one.bdf"), fnt = temp_path("one.fnt");
  std::ofstream(bdf) << "STARTFONT 2.1\nFONT one\nSIZE 8 75 75\nFONTBOUNDINGBOX 6 8 0 -1\nSTARTPROPERTIES 2\n"
                        "FONT_ASCENT 7\nFONT_DESCENT 1\nENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\n"
                        "SWIDTH 480 0\nDWIDTH 6 0\nBBX 6 8 0 -1\nBITMAP\n30\n48\n84\n84\nFC\n84\n84\n00\nENDCHAR\n"
                        "ENDFONT\n";
  ToolRun r = run_tool(std::string(BEVEL_BIN_DIR) + "/bevel-fontconv --family one --range 65-65 " + bdf + " " + fnt);
  EXPECT_EQ(r.status, 0) << r.output;
  return fnt;
}

// Each message is the tool's one line: its name, the file, and the reason.
TEST(FatalPaths, ToolErrorsNameTheFileAndTheReason) {
  const std::string bin = BEVEL_BIN_DIR;
  if (!fs::exists(bin + "/bevel-fontconv")) GTEST_SKIP() << "the font tools are not built";
  const std::string font = make_font();
  const std::string dir = temp_path("a-directory");
  fs::create_directories(dir);
  const std::string nowhere = "/nonexistent-dir/out";
  struct Row {
    const char* what;
    std::string command;
    std::string line;
  };
  const Row rows[] = {
      {"sheet of a directory", bin + "/bevel-fontsheet " + dir + " " + temp_path("o.png"),
       "bevel-fontsheet: " + dir + ": is a directory, not a regular file\n"},
      {"index of a directory", bin + "/bevel-fontdir -o " + temp_path("fonts.dir") + " " + dir,
       "bevel-fontdir: " + dir + ": is a directory, not a regular file\n"},
      {"index written nowhere", bin + "/bevel-fontdir -o " + nowhere + "/fonts.dir " + font,
       "bevel-fontdir: " + nowhere + "/fonts.dir: cannot write: No such file or directory\n"},
      {"sheet written nowhere", bin + "/bevel-fontsheet " + font + " " + nowhere + "/o.png",
       "bevel-fontsheet: " + nowhere + "/o.png: cannot write: No such file or directory\n"},
      {"font written nowhere", bin + "/bevel-fontconv --family one --range 65-65 " + temp_path("one.bdf") + " " +
                                   nowhere + "/o.fnt",
       "bevel-fontconv: " + nowhere + "/o.fnt: cannot write: No such file or directory\n"},
      {"conversion of a directory", bin + "/bevel-fontconv --family one " + dir + " " + temp_path("o.fnt"),
       "bevel-fontconv: " + dir + ": is a directory, not a regular file\n"},
  };
  for (const Row& r : rows) {
    ToolRun got = run_tool(r.command);
    EXPECT_EQ(got.status, 1) << r.what << ": " << got.output;
    EXPECT_EQ(got.output, r.line) << r.what;
  }
}

}  // namespace
