// bevel::start(): where it finds the data, what it reads, the font path, the mouse,
// and the one line of each failure. Each case runs the probe program in a folder of
// its own with its own settings.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct ProbeRun {
  int status = -1;
  std::string out, err;
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Start : public ::testing::Test {
 protected:
  void SetUp() override {
    // The font path has no capitals (the font layer folds names to lower case), so
    // the folder's name has none either.
    root_ = fs::path("/tmp") / ("bevel-start-" + std::to_string(getpid()));
    fs::remove_all(root_);
    ASSERT_TRUE(fs::create_directories(root_));
    std::ofstream(root_ / "input.script") << "press 10 20 left\nkey a\n";
  }
  void TearDown() override { fs::remove_all(root_); }

  // A copy of the built data folder under `name`, less the files named.
  fs::path data(const std::string& name, const std::vector<std::string>& without = {}) {
    const fs::path dir = root_ / name;
    fs::create_directories(dir);
    fs::copy(BEVEL_DATA_DIR, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const std::string& f : without) fs::remove(dir / f);
    return dir;
  }
  fs::path empty(const std::string& name) {
    fs::create_directories(root_ / name);
    return root_ / name;
  }

  // Runs the probe in `dir` with `settings` ("NAME=VALUE"; BEVEL_DATA, BEVELFONT and
  // BEVEL_INPUT are unset unless given), and the input script unless `mouse` is false.
  ProbeRun run(const fs::path& dir, std::vector<std::string> settings, bool mouse = true, const char* arg = nullptr) {
    if (mouse) settings.push_back("BEVEL_INPUT=" + (root_ / "input.script").string());
    const fs::path out = root_ / "out.txt", err = root_ / "err.txt";
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      for (const char* name : {"BEVEL_DATA", "BEVELFONT", "BEVEL_INPUT", "BEVEL_SHOT"}) unsetenv(name);
      for (const std::string& s : settings) putenv(const_cast<char*>(s.c_str()));
      if (std::freopen(out.c_str(), "w", stdout) == nullptr || std::freopen(err.c_str(), "w", stderr) == nullptr)
        _exit(126);
      execl(START_PROBE, START_PROBE, arg, static_cast<char*>(nullptr));
      _exit(127);
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    ProbeRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    r.out = read_file(out);
    r.err = read_file(err);
    return r;
  }

  // A failed start: status 1, nothing on stdout, one line on stderr holding each part.
  static void expect_failure(const ProbeRun& r, const std::vector<std::string>& parts) {
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("start_probe: ", 0), 0u) << r.err;
    for (const std::string& p : parts) EXPECT_NE(r.err.find(p), std::string::npos) << "no \"" << p << "\" in " << r.err;
  }

  fs::path root_;
};

// Click and key come through MouseGetEvent: start() set the mouse up and enabled both.
constexpr const char* kEvents = "event 2 10 20 0\nevent 128 10 20 97\n";

TEST_F(Start, FindsTheDataInTheCurrentFolderFirst) {
  const fs::path dir = data("here");
  const ProbeRun r = run(dir, {"BEVEL_DATA="});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string("data .\nfonts ./\ncolours 14\nscheme read\n") + kEvents);
  EXPECT_EQ(r.err, "");
}

TEST_F(Start, BevelDataNamesTheFolderAndNoOtherIsTried) {
  const fs::path dir = data("named");
  ProbeRun r = run(empty("elsewhere"), {"BEVEL_DATA=" + dir.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "data " + dir.string() + "\nfonts " + dir.string() + "/\ncolours 14\nscheme read\n" + kEvents);

  // A named folder without the files fails even where the current folder has them.
  r = run(data("here"), {"BEVEL_DATA=" + empty("bare").string()});
  expect_failure(r, {"no COLOR.DAT and PCOL.DAT in BEVEL_DATA=" + (root_ / "bare").string(), "set BEVEL_DATA"});
}

TEST_F(Start, NamesEveryFolderItLookedInWhenNoneHoldsTheColourFiles) {
  for (const char* missing : {"COLOR.DAT", "PCOL.DAT"}) {
    SCOPED_TRACE(missing);
    const ProbeRun r = run(data(std::string("no-") + missing, {missing}), {});
    expect_failure(r, {"no COLOR.DAT and PCOL.DAT in the current folder, ", "share/bevel", "set BEVEL_DATA"});
  }
}

TEST_F(Start, TheFontPathIsBevelfontWhenSetElseTheDataFolder) {
  const fs::path fonts = data("fonts", {"COLOR.DAT", "PCOL.DAT"});
  ProbeRun r = run(data("here"), {"BEVELFONT=" + fonts.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("fonts " + fonts.string() + "/\n"), std::string::npos) << r.out;

  r = run(data("here"), {"BEVELFONT=" + empty("nofonts").string()});
  expect_failure(r, {"no font directory: cannot read fonts.dir in BEVELFONT=" + (root_ / "nofonts").string()});

  r = run(data("nodir", {"fonts.dir"}), {});
  expect_failure(r, {"no font directory: cannot read fonts.dir in the data folder .", "set BEVELFONT"});

  // The font path is one word without capitals: a folder it cannot name is said so.
  const fs::path upper = data("Upper");
  r = run(empty("elsewhere"), {"BEVEL_DATA=" + upper.string()});
  expect_failure(r, {"the font path cannot name the data folder " + upper.string(), "without capital letters"});
}

TEST_F(Start, NoMouseFailsUnlessTheProgramWorksByKeysAlone) {
  const fs::path dir = data("here");
  ProbeRun r = run(dir, {}, false);
  expect_failure(r, {"no mouse", "BEVEL_INPUT"});

  r = run(dir, {}, false, "keys-only");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "data .\nfonts ./\ncolours 14\nscheme read\n");
}

// Without a font directory no widget can show text: the run ends with one line at
// once, where it used to show "Null returned from GrFind 0" and wait for a key
// (taking the script's key here and going on with a black title).
TEST_F(Start, AWidgetWithoutAFontDirectoryEndsTheRunWithOneLine) {
  const ProbeRun r = run(data("nodir", {"fonts.dir"}), {"BEVELFONT=" + (root_ / "nodir").string()}, true,
                         "window-only");
  expect_failure(r, {"no font directory: cannot read fonts.dir in " + (root_ / "nodir").string() + "/",
                     "set BEVELFONT"});
}

}  // namespace
