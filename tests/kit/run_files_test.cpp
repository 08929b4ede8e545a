// The files a run reads and writes outside the program's own: the screen picture
// appears whole or not at all and never replaces what is not a regular file; an input
// script must be a regular file; the script's clock runs past 32 bits; a signal that
// ends the run still finishes its film, picture and recording; whatever the recorder
// writes, the replay reads.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bevel/kit.h"
#include "kit/input/input_script.h"

namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class RunFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    dir_ = fs::path(BEVEL_TEST_TMP) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Everything in the folder but `keep`: a failed save must leave no temporary file.
  std::vector<std::string> others(const std::string& keep) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.path().filename() != keep) names.push_back(e.path().filename().string());
    }
    return names;
  }
  // In a death test's child: a filmed and recorded run of one box, shown once.
  static void start_filmed_run(const fs::path& film, const fs::path& record) {
    setenv("BEVEL_FILM", film.c_str(), 1);
    setenv("BEVEL_RECORD", record.c_str(), 1);
    GrSetMode(8);
    GrFilledBox(10, 10, 50, 50, 5);
    kbhit();
  }
  fs::path dir_;
};

TEST_F(RunFiles, APictureThatCannotBeSavedFailsAndLeavesNothing) {
  fs::create_directories(dir_ / "folder.png");
  ASSERT_EQ(mkfifo((dir_ / "fifo.png").c_str(), 0600), 0);
  struct Row {
    std::string path, says;
  };
  const Row rows[] = {
      {(dir_ / "folder.png").string(), "is a directory"},
      {(dir_ / "folder.png/").string(), "is a directory"},
      {(dir_ / "missing" / "shot.png").string(), "No such file or directory"},
      {(dir_ / "fifo.png").string(), "is a FIFO, not a regular file"},
      {"/dev/null", "is a character device, not a regular file"},
      {"", "no file name"},
  };
  for (const Row& r : rows) {
    EXPECT_EXIT(
        {
          GrSetMode(6);
          std::exit(GrSaveScreenPNG(r.path.c_str()) ? 3 : 0);
        },
        testing::ExitedWithCode(0), "^bevel: cannot save the screen to [^\n]*: [^\n]*" + r.says + "\n$")
        << r.path;
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "folder.png"));
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo.png"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(others("folder.png").size(), 1u) << "only the FIFO besides the folder";
}

// A file system that fills up mid-write (a file size limit gives the same short
// write): the old picture stays whole under its name and the new one's temporary file
// is gone.
TEST_F(RunFiles, AWriteCutShortKeepsTheOldPicture) {
  const fs::path shot = dir_ / "shot.png";
  std::ofstream(shot) << "the picture before";
  auto run = [&] {
    // No handling of SIGXFSZ here: the kit makes the limit a write error itself.
    struct rlimit limit = {512, 512};
    setrlimit(RLIMIT_FSIZE, &limit);
    GrSetMode(8);
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) GrPlot(x, y, (x * 7 + y * 13) & 255);  // a picture that does not compress
    }
    std::exit(GrSaveScreenPNG(shot.c_str()) ? 3 : 0);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0), "^bevel: cannot save the screen to [^\n]*shot.png: File too large\n$");
  EXPECT_EQ(read_all(shot), "the picture before");
  EXPECT_TRUE(others("shot.png").empty());
}

TEST_F(RunFiles, ASavedPictureReplacesTheOldOneWhole) {
  const fs::path shot = dir_ / "shot.png";
  std::ofstream(shot) << "old";
  fs::permissions(shot, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EXIT(
      {
        GrSetMode(6);
        std::exit(GrSaveScreenPNG(shot.c_str()) ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_all(shot).substr(1, 3), "PNG");
  EXPECT_EQ(fs::status(shot).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
      << "the new file keeps the old one's permissions";
  EXPECT_TRUE(others("shot.png").empty());
}

// BEVEL_SHOT that cannot be saved at the end of graphics mode: the run says so in its
// status; a script that ran out keeps its own status.
TEST_F(RunFiles, ALostPictureGivesTheRunStatusThree) {
  EXPECT_EXIT(
      {
        setenv("BEVEL_SHOT", (dir_ / "no" / "such" / "folder.png").c_str(), 1);
        GrSetMode(6);
        GrSetMode(1);
        std::exit(0);
      },
      testing::ExitedWithCode(3), "^bevel: cannot save the screen to [^\n]*: No such file or directory\n$");
  EXPECT_EXIT(
      {
        setenv("BEVEL_SHOT", dir_.c_str(), 1);
        GrSetMode(6);
        std::exit(0);  // graphics mode ends with the process
      },
      testing::ExitedWithCode(3), "is a directory\n$");
  const fs::path script = dir_ / "empty.script";
  std::ofstream(script) << "";
  EXPECT_EXIT(
      {
        setenv("BEVEL_SHOT", dir_.c_str(), 1);
        setenv("BEVEL_INPUT", script.c_str(), 1);
        GrSetMode(6);
        getkey();
      },
      testing::ExitedWithCode(2), "is a directory\n.*ran out");
}

TEST_F(RunFiles, AnInputScriptMustBeARegularFile) {
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  struct Row {
    std::string path, says;
  };
  const Row rows[] = {
      {(dir_ / "fifo").string(), "not a regular file \\(BEVEL_INPUT names a FIFO\\)"},
      {dir_.string(), "not a regular file \\(BEVEL_INPUT names a directory\\)"},
      {"/dev/zero", "not a regular file \\(BEVEL_INPUT names a device or socket\\)"},
  };
  for (const Row& r : rows) {
    EXPECT_EXIT(
        {
          setenv("BEVEL_INPUT", r.path.c_str(), 1);
          GrSetMode(6);
        },
        testing::ExitedWithCode(1), "^bevel: input script [^\n]*: " + r.says + "\n$")
        << r.path;
  }
}

// 600 waits of an hour take the clock past 2^31 ms: the event's 32-bit time field
// wraps (the clock's low 32 bits), and time differences across the wrap stay right.
TEST_F(RunFiles, TheScriptClockRunsPastThirtyTwoBits) {
  const fs::path script = dir_ / "long.script";
  {
    std::ofstream out(script);
    out << "press 1 1\n";
    for (int i = 0; i < 600; ++i) out << "wait 3600000\n";
    out << "release 2 2\n";
  }
  auto run = [&] {
    setenv("BEVEL_INPUT", script.c_str(), 1);
    GrSetMode(6);
    MouseInit();
    MouseEvent down, up;
    MouseGetEvent(M_BUTTON_DOWN, &down);
    MouseGetEvent(M_BUTTON_UP, &up);
    // The press at 0, 10 ms for it, then 600 hours: 2,160,000,010 ms, past INT32_MAX.
    const int64_t expected_up = down.time + 10 + 600 * int64_t{3'600'000};
    const bool ok = up.time == static_cast<int32_t>(static_cast<uint32_t>(expected_up)) && up.time < 0 &&
                    static_cast<uint32_t>(up.time) - static_cast<uint32_t>(down.time) == 2'160'000'010u;
    std::exit(ok ? 0 : 3);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

// A film keeps one size and colour count: a switch to another mode ends it there, with
// one line and its trailer (it is complete up to the switch), and the run goes on.
TEST_F(RunFiles, AFilmEndsWhereTheModeChangesItsShape) {
  const fs::path film = dir_ / "film.gif";
  auto run = [&] {
    setenv("BEVEL_FILM", film.c_str(), 1);
    GrSetMode(8);  // 640 x 480 x 256
    GrFilledBox(10, 10, 50, 50, 5);
    kbhit();  // a presentation
    GrSetMode(5);  // 640 x 480 x 16
    GrFilledBox(10, 10, 60, 60, 3);
    kbhit();
    std::exit(GrNumColors() == 16 ? 0 : 3);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0),
              "^bevel: BEVEL_FILM=\"[^\n]*film.gif\": the film ends at the switch to 640x480x16: a GIF keeps one size "
              "and colour count\n$");
  const std::string gif = read_all(film);
  ASSERT_GT(gif.size(), 6u);
  EXPECT_EQ(gif.substr(0, 6), "GIF89a");
  EXPECT_EQ(gif.back(), ';') << "the film up to the switch is complete";
}

// A terminating signal in graphics mode is taken where the kit next hears from the
// driver: the film gets its last frame and its name, the picture is saved, the
// recording's last line says the run was cut, and the process ends by the signal.
TEST_F(RunFiles, ASignalFinishesTheFilmThePictureAndTheRecording) {
  const fs::path film = dir_ / "film.gif", shot = dir_ / "shot.png", record = dir_ / "run.rec";
  const fs::path script = dir_ / "keys.script";
  std::ofstream(script) << "key a\nkey b\n";
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    auto run = [&] {
      setenv("BEVEL_INPUT", script.c_str(), 1);
      setenv("BEVEL_FILM", film.c_str(), 1);
      setenv("BEVEL_SHOT", shot.c_str(), 1);
      setenv("BEVEL_RECORD", record.c_str(), 1);
      GrSetMode(8);
      GrFilledBox(10, 10, 50, 50, 5);
      getkey();
      raise(sig);  // noted; the run goes on to the driver
      GrFilledBox(60, 60, 90, 90, 7);
      getkey();
      std::exit(0);  // never reached
    };
    EXPECT_EXIT(run(), testing::KilledBySignal(sig), "") << strsignal(sig);
    // No ASSERT in this loop: a death test's child runs the test again from its start.
    const std::string gif = read_all(film);
    EXPECT_EQ(gif.find("GIF89a"), 0u) << strsignal(sig);
    EXPECT_TRUE(!gif.empty() && gif.back() == ';') << "the film is whole";
    EXPECT_EQ(read_all(shot).find("PNG"), 1u);
    const std::string rec = read_all(record);
    const std::string cut = std::string("# the run was cut by ") + (sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "SIGHUP");
    EXPECT_TRUE(rec.size() > cut.size() && rec.substr(rec.size() - cut.size() - 1) == cut + "\n") << rec;
    EXPECT_NE(rec.find("\nkey a\n# the run was cut"), std::string::npos) << "the key taken, not the one after" << rec;
    EXPECT_EQ(others("film.gif").size(), 3u) << "the picture, the recording and the script: no temporary file";
  }
}

// A second signal before the kit could take the first ends the run at once with only
// what a handler may do: the old film stays, its temporary file is removed, the
// recording says it was cut. A signal the program ignores stays ignored.
TEST_F(RunFiles, ASecondSignalEndsAtOnceAndLeavesNoTemporaryFile) {
  const fs::path film = dir_ / "film.gif", record = dir_ / "run.rec";
  std::ofstream(film) << "the film before";
  auto run = [&] {
    start_filmed_run(film, record);
    raise(SIGTERM);
    raise(SIGTERM);
    std::exit(0);
  };
  EXPECT_EXIT(run(), testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(read_all(film), "the film before");
  const std::string rec = read_all(record);
  EXPECT_EQ(rec.substr(rec.find('\n') + 1), "# the run was cut by a signal\n");
  EXPECT_EQ(others("film.gif"), std::vector<std::string>{"run.rec"});

  EXPECT_EXIT(
      {
        signal(SIGHUP, SIG_IGN);
        GrSetMode(8);
        raise(SIGHUP);
        kbhit();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

// A crash while a film is being made ends the process by its signal as before, with
// the old film kept, no temporary file left and the recording saying it was cut.
// (SIGSEGV, SIGBUS and SIGFPE are a sanitizer's own in that build; these are not.)
TEST_F(RunFiles, ACrashLeavesNoTemporaryFile) {
  const fs::path film = dir_ / "film.gif", record = dir_ / "run.rec";
  for (int sig : {SIGABRT, SIGILL}) {
    std::ofstream(film) << "the film before";
    auto run = [&] {
      start_filmed_run(film, record);
      if (sig == SIGABRT) std::abort();
      raise(sig);
      std::exit(0);
    };
    EXPECT_EXIT(run(), testing::KilledBySignal(sig), "") << strsignal(sig);
    EXPECT_EQ(read_all(film), "the film before") << strsignal(sig);
    const std::string rec = read_all(record);
    EXPECT_EQ(rec.substr(rec.find('\n') + 1), "# the run was cut by a signal\n") << strsignal(sig);
    EXPECT_EQ(others("film.gif"), std::vector<std::string>{"run.rec"}) << strsignal(sig) << ": no temporary file";
  }
}

std::vector<bevel::kit::ScriptEvent> parsed(const std::string& text) {
  std::vector<bevel::kit::ScriptEvent> events;
  bevel::kit::ScriptError error;
  EXPECT_TRUE(bevel::kit::parse_input_script(text, &events, &error)) << "line " << error.line << ": " << error.what;
  return events;
}

// The pauses of a run are those of its input clock, split into wait lines the replay
// reads: an hour and a millisecond is two lines, an hour exactly is one.
TEST_F(RunFiles, ARecordedPauseOverAnHourIsSplit) {
  const fs::path script = dir_ / "slow.script", record = dir_ / "slow.rec";
  std::ofstream(script) << "key a\nwait 3599990\nkey b\nwait 3599991\nkey c\nwait 3600000\nwait 3600000\nkey d\n";
  auto run = [&] {
    setenv("BEVEL_INPUT", script.c_str(), 1);
    setenv("BEVEL_RECORD", record.c_str(), 1);
    GrSetMode(6);
    for (int i = 0; i < 4; ++i) getkey();
    std::exit(0);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
  std::vector<std::string> lines;
  for (const auto& e : parsed(read_all(record))) lines.push_back(bevel::kit::script_line(e));
  // Each scripted event takes 10 ms of the script's clock.
  const std::vector<std::string> want = {"key a",        "wait 3600000", "key b", "wait 3600000", "wait 1",
                                         "key c",        "wait 3600000", "wait 3600000", "wait 10", "key d"};
  EXPECT_EQ(lines, want);
}

// The replay reads a script of at most kMaxScriptBytes; a recording stops, with a last
// line saying so, before it would outgrow that, and the replay reads it.
TEST_F(RunFiles, ARecordingNeverOutgrowsWhatTheReplayReads) {
  using bevel::kit::kMaxScriptBytes;
  const fs::path limit = dir_ / "limit.script";
  for (size_t size : {kMaxScriptBytes, kMaxScriptBytes + 1}) {
    std::string text = "key a\n#";
    text.append(size - text.size() - 1, '.');
    text += '\n';
    std::ofstream(limit, std::ios::binary) << text;
    EXPECT_EXIT(
        {
          setenv("BEVEL_INPUT", limit.c_str(), 1);
          GrSetMode(6);
          std::exit(getkey() == 'a' ? 0 : 3);
        },
        testing::ExitedWithCode(size == kMaxScriptBytes ? 0 : 1),
        size == kMaxScriptBytes ? "^$" : "larger than 16 MiB\n$");
  }

  // Keys an hour and a half apart fill a script to just under the limit; its
  // recording holds a wait line more per key (the 10 ms each key takes) and would not.
  const fs::path script = dir_ / "long.script", record = dir_ / "long.rec";
  {
    std::string block;
    for (int i = 0; i < 500; ++i) block += "wait 3600000\n";
    block += "key a\n";
    std::string text;
    while (text.size() + block.size() < kMaxScriptBytes) text += block;
    std::ofstream(script, std::ios::binary) << text;
  }
  auto run = [&] {
    setenv("BEVEL_INPUT", script.c_str(), 1);
    setenv("BEVEL_RECORD", record.c_str(), 1);
    GrSetMode(6);
    for (;;) getkey();  // until the script runs out
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(2),
              "^bevel: BEVEL_RECORD=\"[^\n]*long.rec\": the recording stops here: a replay reads at most 16 MiB\n"
              "bevel: input script [^\n]* ran out while the program waits for input\n$");
  const std::string rec = read_all(record);
  EXPECT_LE(rec.size(), kMaxScriptBytes);
  EXPECT_GT(rec.size(), kMaxScriptBytes - 8000) << "the recording stops at the limit, not long before";
  const std::string last = "# the recording stops here: a replay reads at most 16 MiB\n";
  EXPECT_TRUE(rec.size() > last.size() && rec.substr(rec.size() - last.size()) == last);
  // What the replay does with it: within its size, every line parsed. (A death test's
  // child runs the test again from its start, so it cannot replay a file that an
  // earlier death test made.)
  EXPECT_GT(parsed(rec).size(), 2000u);
}

}  // namespace
