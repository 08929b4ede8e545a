#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/pointer.h"
#include "bevel/detail/kit.h"
#include "bevel/window.h"

namespace {

// The memory driver has a mouse only with an input script, and reads the setting
// when the colour table enters graphics mode: the tests with a mouse run in a child
// of this program started with BEVEL_INPUT set.
bool in_child() { return std::getenv("BEVEL_INPUT") != nullptr; }

int run_child(const std::string& test, const std::string& script) {
  const std::string path = "/tmp/bevel-pointer-test-" + std::to_string(getpid()) + ".script";
  std::ofstream(path) << script;
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("BEVEL_INPUT", path.c_str(), 1);
    const std::string filter = "--gtest_filter=" + test;
    execl("/proc/self/exe", "pointer_test", filter.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::remove(path.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Pointer, WithoutAMouseStaysInactive) {
  if (in_child()) GTEST_SKIP() << "runs without a mouse only";
  Pointer pointer;
  EXPECT_EQ(pointer.active, 0);
  EXPECT_FALSE(MouseGetCursorState().shown);
}

TEST(Pointer, WithAMouseShowsARedPointerAndWaitsOnlyForButtons) {
  if (!in_child()) {
    EXPECT_EQ(run_child("Pointer.WithAMouseShowsARedPointerAndWaitsOnlyForButtons",
                        "key a\nrelease 5 5 left\npress 10 20 left\nkey b\nrelease 30 40 left\n"),
              0);
    return;
  }
  color_table.alloc(255, 0, 0, "RED");
  {
    Pointer pointer;
    ASSERT_EQ(pointer.active, 1);
    const MouseCursorState state = MouseGetCursorState();
    EXPECT_TRUE(state.shown);
    EXPECT_EQ(state.x, GrScreenX() / 2) << "at the centre";
    EXPECT_EQ(state.y, GrScreenY() / 2);
    EXPECT_EQ(state.fg, color_table.c("RED"));
    EXPECT_EQ(state.bg, color_table.c("BLACK"));
    // The key and the release before the press neither end the wait nor show.
    MouseGetEvent(M_BUTTON_DOWN, &pointer.event);
    EXPECT_EQ(pointer.event.flags, M_LEFT_DOWN);
    EXPECT_EQ(pointer.event.x, 10);
    EXPECT_EQ(pointer.event.y, 20);
    MouseGetEvent(M_BUTTON_UP, &pointer.event);
    EXPECT_EQ(pointer.event.flags, M_LEFT_UP);
    EXPECT_EQ(pointer.event.x, 30);
  }
  EXPECT_FALSE(MouseGetCursorState().shown) << "the destructor takes the pointer down";
}

}  // namespace
