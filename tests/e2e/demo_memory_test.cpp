// bevel-demo on the memory driver: each run gets a copy of the build's data folder,
// an input script and a file for its last picture. The expected picture is drawn in
// this process on the test run's own scene (app/testrun.h), following the presses
// of the script: which presses hit a button, when the count lines come and the
// order of it all are this test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/initialize.h"
#include "app/testrun.h"
#include "bevel/window.h"

namespace fs = std::filesystem;

namespace {

struct Picture {
  int w = 0, h = 0;
  std::vector<int> px;
  int at(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
  bool uniform() const {
    for (int p : px)
      if (p != px.front()) return false;
    return !px.empty();
  }
};

// Palette indices of an 8-bit indexed PNG (the memory driver's 256-colour shot).
Picture read_png(const fs::path& path) {
  Picture pic;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return pic;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_png(png, info, PNG_TRANSFORM_PACKING, nullptr);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) {
      pic.w = static_cast<int>(png_get_image_width(png, info));
      pic.h = static_cast<int>(png_get_image_height(png, info));
      png_bytepp rows = png_get_rows(png, info);
      for (int y = 0; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x) pic.px.push_back(rows[y][x]);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return pic;
}

Picture screen() {
  Picture pic{GrScreenX(), GrScreenY(), {}};
  for (int y = 0; y < pic.h; ++y)
    for (int x = 0; x < pic.w; ++x) pic.px.push_back(GrPixel(x, y));
  return pic;
}

// The first pixel where two pictures differ, for the failure message.
std::string first_difference(const Picture& a, const Picture& b) {
  if (a.w != b.w || a.h != b.h) return "sizes differ";
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x)
      if (a.at(x, y) != b.at(x, y))
        return "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(a.at(x, y)) + " vs " +
               std::to_string(b.at(x, y));
  return "none";
}

struct Press {
  int x, y;
  std::string button;
};

// The press lines of a script.
std::vector<Press> presses_of(const std::string& script) {
  std::vector<Press> out;
  std::istringstream in(script);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string verb;
    Press p{};
    if (words >> verb >> p.x >> p.y && verb == "press") {
      words >> p.button;
      out.push_back(p);
    }
  }
  return out;
}

std::string script_of(const std::vector<Press>& presses, bool release_last = true) {
  std::string s;
  for (size_t i = 0; i < presses.size(); ++i) {
    const Press& p = presses[i];
    const std::string at = std::to_string(p.x) + " " + std::to_string(p.y) + " " + p.button + "\n";
    s += "move " + std::to_string(p.x) + " " + std::to_string(p.y) + "\npress " + at;
    if (release_last || i + 1 < presses.size()) s += "release " + at;
  }
  return s;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A fresh copy of the run-time files (not the build system's own files).
fs::path data_copy(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("bevel-demo-e2e-" + std::to_string(getpid())) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& entry : fs::directory_iterator(BEVEL_DATA_DIR)) {
    const std::string file = entry.path().filename().string();
    if (entry.is_regular_file() && (file.ends_with(".DAT") || file.ends_with(".fnt") || file == "fonts.dir"))
      fs::copy_file(entry.path(), dir / file);
  }
  return dir;
}

struct DemoResult {
  int status = -1;
  std::string err;
  Picture picture;
};

// Runs the demo in `dir` with `script` as its input (none: no mouse).
DemoResult run_demo(const fs::path& dir, const std::string* script) {
  const fs::path input = dir / "input.script";
  if (script != nullptr) std::ofstream(input, std::ios::binary) << *script;
  const fs::path shot = dir / "shot.png";
  const fs::path err = dir / "stderr.txt";
  fs::remove(shot);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("BEVEL_DRIVER", "memory 640x480x256", 1);
    setenv("BEVEL_SHOT", shot.c_str(), 1);
    unsetenv("BEVEL_DATA");
    unsetenv("BEVELFONT");
    if (script != nullptr) {
      setenv("BEVEL_INPUT", input.c_str(), 1);
    } else {
      unsetenv("BEVEL_INPUT");
    }
    if (std::freopen(err.c_str(), "w", stderr) == nullptr) _exit(126);
    execl(BEVEL_DEMO, BEVEL_DEMO, static_cast<char*>(nullptr));
    _exit(127);
  }
  DemoResult run;
  int raw = 0;
  waitpid(pid, &raw, 0);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  run.err = read_file(err);
  run.picture = read_png(shot);
  return run;
}

bool strictly_inside(const Box& b, const Press& p) {
  return b.x1() < p.x && p.x < b.x2() && b.y1() < p.y && p.y < b.y2();
}

// The picture the test run must leave after `presses`; with `held`, the last one is
// still held down (its count line not printed yet).
Picture expected_after(const std::vector<Press>& presses, bool held = false) {
  TestScene scene;
  int count = kTestRunPresses;
  for (size_t i = 0; i < presses.size(); ++i) {
    Button* hit = strictly_inside(scene.no(), presses[i]) ? &scene.no()
                  : strictly_inside(scene.ok(), presses[i]) ? &scene.ok()
                                                              : nullptr;
    if (hit != nullptr) hit->downcolor();
    if (held && i + 1 == presses.size()) break;
    if (hit != nullptr) hit->upcolor();
    scene.window().print(test_run_count_line(count--).c_str());
  }
  return screen();
}

class DemoRun : public ::testing::Test {
 protected:
  // This process reads the same colour files, so its colour numbers are the demo's.
  static void SetUpTestSuite() {
    reference_dir = new fs::path(data_copy("reference"));
    fs::current_path(*reference_dir);
    ASSERT_EQ(initialize(), 1);
    committed = new std::string(read_file(DEMO_SCRIPT));
  }
  static void TearDownTestSuite() {
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(fs::temp_directory_path() / ("bevel-demo-e2e-" + std::to_string(getpid())));
    delete committed;
    delete reference_dir;
  }
  static std::vector<Press> committed_presses() { return presses_of(*committed); }

  static inline fs::path* reference_dir = nullptr;
  static inline std::string* committed = nullptr;
};

TEST_F(DemoRun, CommittedScriptRunsFifteenPressesAndEndsWithStatusZero) {
  const std::vector<Press> presses = committed_presses();
  ASSERT_EQ(presses.size(), 15u);
  int ok = 0, no = 0, outside = 0;
  for (const Press& p : presses) {
    const bool in_ok = 100 < p.x && p.x < 200 && 100 < p.y && p.y < 200;
    const bool in_no = 100 < p.x && p.x < 200 && 250 < p.y && p.y < 350;
    (in_ok ? ok : in_no ? no : outside) += 1;
  }
  EXPECT_GT(ok, 0);
  EXPECT_GT(no, 0);
  EXPECT_GT(outside, 0);

  const DemoResult run = run_demo(data_copy("committed"), committed);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // At the end the bevel shows whole on the right of each face as well.
  ASSERT_FALSE(run.picture.px.empty());
  for (int top : {100, 250}) {
    EXPECT_EQ(run.picture.at(95, top + 50), Wcp.button_highlight);
    EXPECT_EQ(run.picture.at(204, top + 50), Wcp.button_shadow);
  }
  const Picture expected = expected_after(presses);
  ASSERT_EQ(run.picture.px.size(), expected.px.size());
  EXPECT_TRUE(run.picture.px == expected.px) << "first difference " << first_difference(run.picture, expected);
}

// A script cut after k presses runs out in the wait for the next one; the picture
// then shows k count lines and both buttons raised.
TEST_F(DemoRun, AfterEveryPressBothButtonsAreRaisedAndItsLineIsPrinted) {
  const std::vector<Press> all = committed_presses();
  const int highlight = Wcp.button_highlight;
  const int shadow = Wcp.button_shadow;
  ASSERT_NE(highlight, shadow);
  for (size_t k = 1; k < all.size(); ++k) {
    SCOPED_TRACE("after " + std::to_string(k) + " presses");
    const std::vector<Press> presses(all.begin(), all.begin() + static_cast<long>(k));
    const std::string script = script_of(presses);
    const DemoResult run = run_demo(data_copy("prefix"), &script);
    EXPECT_EQ(run.status, 2) << "the driver's exit for a script that ran out";
    EXPECT_NE(run.err.find("ran out"), std::string::npos) << run.err;
    ASSERT_FALSE(run.picture.px.empty());
    // The bevel above, below and left of each face, beside the label's middle
    // too: the labels stay inside their faces. (The text window's changed cells
    // are painted over the buttons' right sides.)
    for (int top : {100, 250}) {
      EXPECT_EQ(run.picture.at(120, top - 3), highlight);
      EXPECT_EQ(run.picture.at(95, top - 2), highlight);
      EXPECT_EQ(run.picture.at(95, top + 50), highlight);
      EXPECT_EQ(run.picture.at(95, top + 102), highlight);
      EXPECT_EQ(run.picture.at(120, top + 103), shadow);
    }
    EXPECT_EQ(run.picture.at(205, 98), shadow);
    const Picture expected = expected_after(presses);
    EXPECT_TRUE(run.picture.px == expected.px) << "first difference " << first_difference(run.picture, expected);
  }
}

TEST_F(DemoRun, APressOnAButtonPrintsItsLineOnlyAfterTheRelease) {
  const std::vector<Press> presses = {{150, 150, "left"}};
  const std::string script = script_of(presses, false);
  const DemoResult run = run_demo(data_copy("held"), &script);
  EXPECT_EQ(run.status, 2) << "ran out while the button waits for the release";
  EXPECT_EQ(run.picture.at(150, 97), Wcp.button_face) << "Ok still shows its pressed look";
  const Picture expected = expected_after(presses, true);
  EXPECT_TRUE(run.picture.px == expected.px) << "first difference " << first_difference(run.picture, expected);
}

TEST_F(DemoRun, TheRunEndsAtTheFifteenthPress) {
  // A sixteenth press held on "Ok" would wait for a release the script does not have.
  const std::string script = *committed + "move 150 150\npress 150 150 left\n";
  const DemoResult run = run_demo(data_copy("sixteen"), &script);
  EXPECT_EQ(run.status, 0) << run.err;
  const Picture expected = expected_after(committed_presses());
  EXPECT_TRUE(run.picture.px == expected.px) << "first difference " << first_difference(run.picture, expected);
}

TEST_F(DemoRun, KeysDoNotEndAWait) {
  const std::vector<Press> all = committed_presses();
  const std::vector<Press> twelve(all.begin(), all.begin() + 12);
  const std::string script = script_of(twelve) + "key a\nkey esc\nkey 13\nkey up\n";
  const DemoResult run = run_demo(data_copy("keys"), &script);
  EXPECT_EQ(run.status, 2) << "the keys were taken as presses";
  const Picture expected = expected_after(twelve);
  EXPECT_TRUE(run.picture.px == expected.px) << "first difference " << first_difference(run.picture, expected);
}

// A colour file that is a FIFO, a directory or a device counts as missing. A run
// that cannot do its job says why in one line and ends with status 1, nothing drawn.
// (The current folder is the first place looked in; the installed share/bevel
// folders come after it, and a build tree's program has none.)
TEST_F(DemoRun, MissingColourFilesOrNoMouseEndWithOneLineAndStatus1) {
  enum class Odd { none, missing, fifo, folder, device };
  const struct {
    const char* name;
    const char* file;
    Odd odd;
    bool with_mouse;
  } cases[] = {
      {"no-pcol", "PCOL.DAT", Odd::missing, true},  {"no-color", "COLOR.DAT", Odd::missing, true},
      {"no-mouse", nullptr, Odd::none, false},       {"fifo-color", "COLOR.DAT", Odd::fifo, true},
      {"fifo-pcol", "PCOL.DAT", Odd::fifo, true},    {"folder-color", "COLOR.DAT", Odd::folder, true},
      {"folder-pcol", "PCOL.DAT", Odd::folder, true}, {"zero-color", "COLOR.DAT", Odd::device, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = data_copy(c.name);
    if (c.file != nullptr) fs::remove(dir / c.file);
    if (c.odd == Odd::fifo) {
      ASSERT_EQ(mkfifo((dir / c.file).c_str(), 0600), 0);
    }
    if (c.odd == Odd::folder) fs::create_directory(dir / c.file);
    if (c.odd == Odd::device) fs::create_symlink("/dev/zero", dir / c.file);
    const DemoResult run = run_demo(dir, c.with_mouse ? committed : nullptr);
    EXPECT_EQ(run.status, 1);
    const std::string said = c.with_mouse ? "bevel-demo: no COLOR.DAT and PCOL.DAT in the current folder, "
                                          : "bevel-demo: no mouse: ";
    EXPECT_EQ(run.err.rfind(said, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(c.with_mouse ? "set BEVEL_DATA" : "BEVEL_INPUT"), std::string::npos) << run.err;
    ASSERT_FALSE(run.picture.px.empty()) << "graphics mode was entered and left";
    EXPECT_TRUE(run.picture.uniform()) << "nothing is drawn";
  }
}

// A colour file of gigabytes of NUL bytes (sparse: it takes no room) is read up to
// its first overlong word and the run goes on: with the built-in colours only (the
// scheme's WHITE and BLACK roles drawn), or with a scheme of all zeros (black on
// black).
TEST_F(DemoRun, AnEndlessColourFileEndsItsReadAndTheRunGoesOn) {
  const struct {
    const char* file;
    bool anything_shows;
  } cases[] = {{"COLOR.DAT", true}, {"PCOL.DAT", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path dir = data_copy(std::string("endless-") + c.file);
    fs::resize_file(dir / c.file, 0);
    fs::resize_file(dir / c.file, std::uintmax_t{1} << 32);
    const DemoResult run = run_demo(dir, committed);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_FALSE(run.picture.px.empty());
    EXPECT_EQ(run.picture.uniform(), !c.anything_shows);
  }
}

TEST_F(DemoRun, AColourFileWithAWrongFirstWordStillRuns) {
  const fs::path dir = data_copy("bad-color");
  std::string colors = read_file(dir / "COLOR.DAT");
  colors.replace(colors.find("Color_Table"), 11, "Colour_Table");
  std::ofstream(dir / "COLOR.DAT", std::ios::binary) << colors;
  const DemoResult run = run_demo(dir, committed);
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_FALSE(run.picture.px.empty());
  EXPECT_FALSE(run.picture.uniform());
  // Only WHITE and BLACK are known: the highlight (WHITE) is drawn, the face
  // (LIGHTGRAY, so -1) is not.
  EXPECT_EQ(run.picture.at(150, 97), GrWhite());
}

}  // namespace
