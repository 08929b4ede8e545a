// The mouse: masks, polling, the pointer during a wait, keys switched off, the
// bounded queue, and the cursor bracket's state contract.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kit/test_support.h"
#include "kit/input/input.h"
#include "bevel/detail/kit.h"

namespace {

// A driver with no input of its own that notes whether the pointer showed at every
// presentation.
std::vector<bool> g_shown_at_pump;

// Its pump notes the pointer's state and returns at once without posting input. A test must
// therefore queue a matching event before it calls MouseGetEvent without M_POLL, since nothing
// here would end that wait.
class RecordingDriver : public bevel::kit::Driver {
 public:
  const char* name() const override { return "recording"; }
  bool open(const GrFrame&, std::string*) override { return true; }
  void close() override {}
  bool has_mouse() override { return true; }
  void pump(int) override { g_shown_at_pump.push_back(MouseGetCursorState().shown); }
  void present() override {}
  void palette_changed() override {}
};

// The three fields between the position and the time are left zero; the default position is for
// tests that don't look at it.
MouseEvent event(int flags, int x = 5, int y = 6, int time = 0) { return {flags, x, y, 0, 0, 0, time}; }

class Mouse : public ::testing::Test {
 protected:
  // The order matters: the mode needs the driver, and a mode switch takes the mouse's set-up down,
  // so MouseInit comes after it. The pump log is cleared last to drop anything the set-up caused.
  void SetUp() override {
    bevel::kit::kit_use_driver(std::make_unique<RecordingDriver>());
    GrSetMode(6);
    MouseInit();
    MouseEventEnable(1, 1);
    g_shown_at_pump.clear();
  }
  // A refused event ends this helper but not the calling test, since ASSERT returns just from the
  // function it stands in.
  void queue(std::initializer_list<MouseEvent> events) {
    for (const MouseEvent& e : events) ASSERT_TRUE(MouseQueueEvent(&e));
  }
};

TEST_F(Mouse, MasksDropTheOtherKinds) {
  struct Row {
    int mask;
    int want_flags;
  };
  // Queue: a move, a left release, a right press, a middle release.
  for (Row r : {Row{M_BUTTON_DOWN, M_RIGHT_DOWN}, Row{M_BUTTON_UP, M_LEFT_UP}, Row{M_MIDDLE_UP, M_MIDDLE_UP}}) {
    SCOPED_TRACE(testing::Message() << "mask " << r.mask);
    // Empties the queue. The first row stops at the right press and leaves the middle release
    // behind, which the second row's mask would otherwise take in place of its left release.
    MouseInit();
    queue({event(M_MOTION, 1, 1), event(M_LEFT_UP, 2, 2), event(M_RIGHT_DOWN, 3, 4), event(M_MIDDLE_UP, 7, 8)});
    MouseEvent e{};
    MouseGetEvent(r.mask, &e);
    EXPECT_EQ(e.flags, r.want_flags);
    // Each queued event has its own x, so the position shows which one was returned.
    int x = r.want_flags == M_RIGHT_DOWN ? 3 : r.want_flags == M_LEFT_UP ? 2 : 7;
    EXPECT_EQ(e.x, x);
  }
  // What the wait passed over is gone: only the middle release is left after the
  // right press.
  MouseInit();
  queue({event(M_LEFT_UP), event(M_RIGHT_DOWN), event(M_MIDDLE_UP)});
  MouseEvent e{};
  MouseGetEvent(M_BUTTON_DOWN, &e);
  // M_POLL is needed here: no press is left, so a plain wait would not end.
  MouseGetEvent(M_POLL | M_BUTTON_DOWN, &e);
  EXPECT_EQ(e.flags, 0) << "the middle release does not match and is dropped";
  EXPECT_EQ(MousePendingEvent(), 0);
}

TEST_F(Mouse, FlagsAreLimitedToTheMask) {
  // One event carries both flags, and the mask must strip the motion and keep the press.
  queue({event(M_MOTION | M_LEFT_DOWN, 9, 9)});
  MouseEvent e{};
  MouseGetEvent(M_BUTTON_DOWN, &e);
  EXPECT_EQ(e.flags, M_LEFT_DOWN);
}

TEST_F(Mouse, PollReturnsAtOnceAndNoPaintHidesThePointer) {
  MouseEvent e{};
  MouseGetEvent(M_POLL | M_BUTTON_DOWN, &e);
  EXPECT_EQ(e.flags, 0);
  // Even a poll on an empty queue pumps the driver once, which gives one sample of the pointer.
  ASSERT_EQ(g_shown_at_pump.size(), 1u);
  EXPECT_TRUE(g_shown_at_pump[0]) << "a wait shows the pointer that was not shown";
  EXPECT_FALSE(MouseGetCursorState().shown) << "and takes it away after";

  MouseDisplayCursor();
  g_shown_at_pump.clear();
  MouseGetEvent(M_POLL | M_NOPAINT | M_BUTTON_DOWN, &e);
  ASSERT_EQ(g_shown_at_pump.size(), 1u);
  EXPECT_FALSE(g_shown_at_pump[0]) << "512: no pointer during the wait";
  EXPECT_TRUE(MouseGetCursorState().shown) << "and back after it";
}

TEST_F(Mouse, KeysSwitchedOffNeitherEndAWaitNorAreReported) {
  MouseEventEnable(0, 1);
  // The key is queued before the press, so if keys still counted, the first wait would return it.
  ASSERT_TRUE(GrQueueKey('a'));
  queue({event(M_LEFT_DOWN, 4, 4)});
  MouseEvent e{};
  MouseGetEvent(M_KEYPRESS | M_BUTTON_DOWN, &e);
  EXPECT_EQ(e.flags, M_LEFT_DOWN);
  MouseGetEvent(M_POLL | M_KEYPRESS, &e);
  EXPECT_EQ(e.flags, 0);
  ASSERT_NE(kbhit(), 0) << "the key stays in the keyboard queue";
  EXPECT_EQ(getkey(), 'a');

  // Switched on, keys come in the order they arrived among the mouse events.
  MouseEventEnable(1, 1);
  // The press goes in before the key, and both waits accept either kind, so the results show the
  // order of arrival.
  queue({event(M_LEFT_DOWN, 4, 4)});
  GrQueueKey(KEY_F1);
  MouseGetEvent(M_KEYPRESS | M_BUTTON_DOWN, &e);
  EXPECT_EQ(e.flags, M_LEFT_DOWN);
  MouseGetEvent(M_KEYPRESS | M_BUTTON_DOWN, &e);
  EXPECT_EQ(e.flags, M_KEYPRESS);
  EXPECT_EQ(e.key, KEY_F1);
}

TEST_F(Mouse, AFullQueueRefusesCountsAndSaysSoOnce) {
  MouseEvent press = event(M_LEFT_DOWN);
  // Filled with presses because motions would join into one entry and never fill the queue.
  for (int i = 0; i < MOUSE_QUEUE_SIZE; ++i) ASSERT_TRUE(MouseQueueEvent(&press)) << i;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(MouseQueueEvent(&press));
  MouseEvent move = event(M_MOTION);
  EXPECT_FALSE(MouseQueueEvent(&move)) << "no motion event waits at the tail to join";
  std::string err = testing::internal::GetCapturedStderr();
  // Both refused events are counted, the motion too, although the message is printed for the first
  // one alone.
  EXPECT_EQ(MouseLostEvents(), 2);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("queue full"), std::string::npos) << err;
  MouseEvent e{};
  // As many reads as the queue has places must empty it, which shows that the refused events did
  // not get in.
  for (int i = 0; i < MOUSE_QUEUE_SIZE; ++i) MouseGetEvent(M_BUTTON_DOWN, &e);
  EXPECT_EQ(MousePendingEvent(), 0);
}

TEST_F(Mouse, AFullKeyboardQueueRefusesAndSaysSoOnce) {
  while (kbhit()) getkey();
  // The codes run through the alphabet from 'a', so the 'a' read below is the oldest key, not one
  // of those refused.
  for (int i = 0; i < bevel::kit::KEY_QUEUE_SIZE; ++i) ASSERT_TRUE(GrQueueKey('a' + i % 26)) << i;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(GrQueueKey('x'));
  EXPECT_FALSE(GrQueueKey('y'));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(getkey(), 'a');
  EXPECT_TRUE(GrQueueKey('z')) << "room again after a key is taken";
}

TEST_F(Mouse, MotionJoinsTheMotionAtTheTail) {
  for (int i = 0; i < 1000; ++i) {
    MouseEvent m = event(M_MOTION, i % 600, 7);
    ASSERT_TRUE(MouseQueueEvent(&m));
  }
  // The press separates the motions: the two after it join each other, but not the one before it.
  queue({event(M_LEFT_DOWN, 1, 2), event(M_MOTION, 30, 40), event(M_MOTION, 31, 41)});
  MouseEvent e{};
  MouseGetEvent(M_MOTION, &e);
  // The thousand motions became one event with the last position, 999 % 600 = 399.
  EXPECT_EQ(e.x, 999 % 600);
  // The mask takes motions as well, yet the press must come first, so joining has not moved a
  // motion ahead of it.
  MouseGetEvent(M_LEFT_DOWN | M_MOTION, &e);
  EXPECT_EQ(e.flags, M_LEFT_DOWN);
  MouseGetEvent(M_MOTION, &e);
  EXPECT_EQ(e.x, 31);
  EXPECT_EQ(MousePendingEvent(), 0);
}

TEST_F(Mouse, PositionsAreClampedAndTheDriverFeedsTheQueue) {
  // Goes in the way a driver reports input. On the 640 by 480 screen x = 9000 is held to 639 and y
  // = -5 to 0.
  bevel::kit::kit_post_button(9000, -5, M_RIGHT, true, 77);
  MouseEvent e{};
  MouseGetEvent(M_BUTTON_DOWN, &e);
  EXPECT_EQ(e.flags, M_RIGHT_DOWN);
  EXPECT_EQ(e.x, 639);
  EXPECT_EQ(e.y, 0);
  EXPECT_EQ(e.buttons, M_RIGHT);
  EXPECT_EQ(e.time, 77);
}

TEST_F(Mouse, ModeSwitchTakesTheSetUpDown) {
  MouseDisplayCursor();
  queue({event(M_LEFT_DOWN)});
  // Setting the same mode again is enough to reset the mouse: the pointer is gone and the queued
  // press is dropped.
  GrSetMode(6);
  EXPECT_FALSE(_GrMouseCheck());
  EXPECT_EQ(MouseCursorIsDisplayed(), 0);
  EXPECT_EQ(MousePendingEvent(), 0);
  MouseInit();
  EXPECT_EQ(MouseGetCursorState().x, 320) << "the pointer starts at the centre";
  EXPECT_EQ(MouseGetCursorState().y, 240);
}

// The bracket: shown pointer -> check set; a block over the pointer hides it, stops
// it moving and clears the check; a nested block does nothing; unblock restores.
TEST_F(Mouse, CursorBracketKeepsItsContract) {
  EXPECT_FALSE(_GrMouseCheck()) << "no pointer shown";
  // Token 0 means that nothing was blocked.
  EXPECT_EQ(_GrMouseBlock(nullptr, 0, 0, 639, 479), 0);
  MouseSetColors(4, 0);
  MouseDisplayCursor();
  ASSERT_TRUE(_GrMouseCheck());
  MouseCursorState s = MouseGetCursorState();
  ASSERT_TRUE(s.shown);
  EXPECT_EQ(s.fg, 4);

  // The rectangle shares a single pixel with the pointer's 12 by 16 box, its bottom right corner,
  // and that is enough to hide it.
  int token = _GrMouseBlock(nullptr, s.x + 11, s.y + 15, s.x + 40, s.y + 40);  // the pointer's last pixel
  EXPECT_NE(token, 0);
  EXPECT_FALSE(_GrMouseCheck());
  EXPECT_FALSE(MouseGetCursorState().shown);
  EXPECT_EQ(_GrMouseBlock(nullptr, 0, 0, 639, 479), 0) << "nested drawing does not block again";
  // The motion is remembered while the block lasts and applied on unblocking, where x becomes 10.
  bevel::kit::kit_post_motion(10, 10, 1);
  EXPECT_EQ(MouseGetCursorState().x, s.x) << "a blocked pointer does not move";
  _GrMouseUnBlock(token);
  EXPECT_TRUE(_GrMouseCheck());
  EXPECT_TRUE(MouseGetCursorState().shown);
  EXPECT_EQ(MouseGetCursorState().x, 10) << "and catches up when unblocked";

  // Away from the pointer (in a sub-context's coordinates): it stays on show, and the
  // check still goes off and comes back.
  GrContext sub;
  // The pointer now stands at (10, 10) and the sub-context starts at (100, 100), so the block
  // covers screen pixels 100 to 110 and misses it. Taken as screen coordinates, 0 to 10 would
  // touch the pointer and hide it.
  ASSERT_TRUE(GrCreateSubContext(100, 100, 300, 300, nullptr, &sub));
  token = _GrMouseBlock(&sub, 0, 0, 10, 10);
  EXPECT_NE(token, 0);
  EXPECT_TRUE(MouseGetCursorState().shown);
  EXPECT_FALSE(_GrMouseCheck());
  _GrMouseUnBlock(token);
  EXPECT_TRUE(_GrMouseCheck());
  // Unblocking with 0 must change nothing, so callers can pass back whatever token the block gave
  // them.
  _GrMouseUnBlock(0);
  EXPECT_TRUE(_GrMouseCheck());

  // Erased inside a bracket, the pointer stays erased after it.
  token = _GrMouseBlock(nullptr, 0, 0, 639, 479);
  // Unblocking brings back a pointer that the block hid, so an erase in between has to cancel
  // that.
  MouseEraseCursor();
  _GrMouseUnBlock(token);
  EXPECT_FALSE(_GrMouseCheck());
  EXPECT_FALSE(MouseGetCursorState().shown);
  MouseUnInit();
  EXPECT_FALSE(MouseGetCursorState().shown);
}

}  // namespace
