// What the kit asks of a driver, and when: open with the new frame at every graphics
// switch, close on the way back, palette_changed when a cell changes, pump at waits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "kit/test_support.h"
#include "bevel/kit.h"

namespace {

// The log lives outside the driver because the kit owns the driver through a unique_ptr and the
// tests keep no pointer to it. Entries stay in call order, so comparing the whole vector checks
// order and count at once.
std::vector<std::string> g_calls;

class LoggingDriver : public bevel::kit::Driver {
 public:
  // This name is not logged, so it plays no part in the expectations.
  const char* name() const override { return "logging"; }
  bool open(const GrFrame& f, std::string*) override {
    g_calls.push_back("open " + std::to_string(f.width) + "x" + std::to_string(f.height) + "x" +
                      std::to_string(f.bytes_per_pixel));
    return true;
  }
  void close() override { g_calls.push_back("close"); }
  bool has_mouse() override { return true; }
  // The timeout goes into the log, which is how the tests tell a blocking wait (negative) from a
  // poll (0). A poll posts nothing, so kbhit() still finds the queue empty.
  void pump(int timeout) override {
    g_calls.push_back("pump " + std::to_string(timeout));
    if (timeout < 0) bevel::kit::kit_post_key('k', 0, 5);  // a wait always gets its key
  }
  void present() override { g_calls.push_back("present"); }
  void palette_changed() override { g_calls.push_back("palette"); }
};

class DriverContract : public ::testing::Test {
 protected:
  void SetUp() override {
    // The driver goes in before the log is cleared, so whatever the exchange itself logs is not
    // counted against the test.
    bevel::kit::kit_use_driver(std::make_unique<LoggingDriver>());
    g_calls.clear();
  }
  void TearDown() override { bevel::kit::kit_use_driver(nullptr); }
  // The exchange empties the log as it returns it, so an expectation covers just the calls since
  // the previous take().
  std::vector<std::string> take() { return std::exchange(g_calls, {}); }
};

TEST_F(DriverContract, ModeSwitchesOpenAndClose) {
  GrSetMode(9);
  // The last number is bytes per pixel, not colours: mode 9 logs 2 and the 256-colour mode 8 logs
  // 1.
  EXPECT_EQ(take(), (std::vector<std::string>{"open 640x480x2"}));
  GrSetMode(8);
  // Going from one graphics mode to another must close the old frame before opening the new one.
  // The vector comparison fails if the two come the other way round.
  EXPECT_EQ(take(), (std::vector<std::string>{"close", "open 800x600x1"}));
  GrSetMode(1);
  EXPECT_EQ(take(), (std::vector<std::string>{"close"}));
  GrSetMode(3);
  EXPECT_TRUE(take().empty()) << "text to text: nothing to close";
}

TEST_F(DriverContract, PaletteChangesAreAnnounced) {
  GrSetMode(6);
  // This drops the "open" entry, so that the palette checks start from an empty log.
  take();
  int cell = GrAllocCell();
  EXPECT_TRUE(take().empty()) << "a fresh private cell shows nothing new yet";
  GrSetColor(cell, 1, 2, 3);
  EXPECT_EQ(take(), (std::vector<std::string>{"palette"}));
  GrAllocColor(9, 9, 9);
  // The first request for 9,9,9 has to fill a cell, hence one announcement. The second finds that
  // cell and shares it, so no colour changes and nothing is logged.
  EXPECT_EQ(take(), (std::vector<std::string>{"palette"})) << "a new shared cell";
  GrAllocColor(9, 9, 9);
  EXPECT_TRUE(take().empty()) << "sharing changes nothing";
  // The private cell still holds the green of 1,2,3, so the shared allocations after it did not
  // take it over.
  EXPECT_EQ(bevel::kit::kit_palette()[cell].g, 2);
}

TEST_F(DriverContract, WaitsPumpAndPollsDoNotBlock) {
  GrSetMode(6);
  take();
  EXPECT_EQ(getkey(), 'k');
  // One blocking pump is enough, because the driver posts the key during that call and getkey()
  // then has something to return.
  EXPECT_EQ(take(), (std::vector<std::string>{"pump -1"}));
  EXPECT_EQ(kbhit(), 0);
  EXPECT_EQ(take(), (std::vector<std::string>{"pump 0"}));
  MouseInit();
  MouseEvent e{};
  // M_POLL turns the same call into a check that returns with flags 0 when no event is queued.
  // Without it this would wait for a button.
  MouseGetEvent(M_POLL | M_BUTTON_DOWN, &e);
  EXPECT_EQ(take(), (std::vector<std::string>{"pump 0"}));
  EXPECT_EQ(e.flags, 0);
  EXPECT_EQ(bevel::kit::kit_frame()->width, 640);
  GrSetMode(1);
  EXPECT_EQ(bevel::kit::kit_frame(), nullptr);
}

// A display that cannot open a mode.
class FailingDriver : public LoggingDriver {
 public:
  const char* name() const override { return "failing"; }
  // The frame is ignored and the reason is handed back through error. The kit puts that text after
  // the driver's name in its own message.
  bool open(const GrFrame&, std::string* error) override {
    *error = "no display here";
    return false;
  }
};

TEST(DriverFailure, ANamedDriverThatCannotOpenEndsTheProgram) {
  // In this style the child runs the test binary afresh, so the environment and driver changes
  // made in run() do not reach the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [] {
    // The value says sdl while the installed driver calls itself "failing", and the expected
    // message uses the latter. What counts here is that the variable names a driver, which makes
    // the failed open fatal.
    setenv("BEVEL_DRIVER", "sdl", 1);  // named: no way round it
    bevel::kit::kit_use_driver(std::make_unique<FailingDriver>());
    GrSetMode(6);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(1),
              "^bevel: cannot set video mode 6 \\(640x480x256\\): failing driver: no display here\n$");
}

TEST(DriverFailure, ADefaultDisplayThatCannotOpenGivesWayToMemory) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [] {
    unsetenv("BEVEL_DRIVER");  // the default choice
    bevel::kit::kit_use_driver(std::make_unique<FailingDriver>());
    GrSetMode(6);
    GrPlot(1, 1, 5);
    // Reading back the 5 just plotted shows that a real frame is in place, not just that the mode
    // was accepted. Status 3 stands apart from the 1 and 2 the kit itself exits with.
    std::exit(GrInGraphicsMode() && GrPixel(1, 1) == 5 ? 0 : 3);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

}  // namespace
