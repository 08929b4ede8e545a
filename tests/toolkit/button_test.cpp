/*
 * Drives Button and ButtonList through their public calls and checks the result in their fields
 * and in pixels read back from the screen. A press blocks until a mouse release arrives, and a
 * failed font lookup blocks until a key arrives, so each test queues the events it needs before
 * the call that consumes them. WatchedButton records the order of looks and the number of actions,
 * which the final pixels alone could not show. Most tests use a face from 100 to 200 in both
 * directions, so the expected numbers can be compared between tests.
 */
#include <string>
#include <vector>

#include "tests/toolkit/widget_fixture.h"

namespace {

using widgettest::WidgetTest;
using widgettest::queue_button;

class ButtonTest : public WidgetTest {};

// Records the look of every drawing and every action after construction (during
// it, the constructor reaches only Button's own fdraw).
class WatchedButton : public Button {
 public:
  using Button::Button;
  void fdraw() override {
    // Only the top and right frame colours are compared, and every pair other than highlight with
    // shadow is recorded as pressed. The entry is made before the base class draws, so it
    // describes the colours that drawing is about to use.
    looks.push_back(frame.topcolor == Wcp.button_highlight && frame.rightcolor == Wcp.button_shadow ? "raised"
                                                                                                     : "pressed");
    Button::fdraw();
  }
  // Replaces the base action without calling it, so a press has no effect here beyond the count.
  void action() override { ++actions; }
  std::vector<std::string> looks;
  int actions = 0;
};

struct Point {
  int x, y;
  bool hit;
};

TEST_F(ButtonTest, HitTestIsStrictOnAllFourEdges) {
  // The sixth argument is the visible flag. It is 0 here, so these hits also show that find does
  // not depend on the button being drawn.
  Button ok(100, 100, 200, 200, "Ok", 0, 1, "times");
  ButtonList list;
  list.insert(&ok);
  // A hit needs 100 < x < 200 and the same for y, so 101 and 199 are inside while 100 and 200 are
  // not. The points at 95 and 205 lie where a visible button has its frame, and they miss too.
  const Point points[] = {
      {150, 150, true},  {101, 199, true},  {199, 101, true},  {100, 150, false}, {200, 150, false},
      {150, 100, false}, {150, 200, false}, {100, 100, false}, {95, 150, false},  {150, 205, false},
  };
  for (const Point& p : points) {
    EXPECT_EQ(list.find(p.x, p.y) == &ok, p.hit) << "(" << p.x << ", " << p.y << ")";
  }
}

TEST_F(ButtonTest, TheLastInsertedIsSearchedFirst) {
  Button ok(100, 100, 200, 200, "Ok", 0, 1, "times");
  // The two faces share the square from 150 to 200, so 175 is inside both, 120 only inside the
  // first and 240 only inside the second.
  Button no(150, 150, 250, 250, "No", 0, 1, "times");
  ButtonList list;
  EXPECT_EQ(list.find(175, 175), nullptr);
  list.insert(&ok);
  list.insert(&no);
  // The list is threaded through the next field of the caller's own buttons, with each insert
  // becoming the head, so the buttons must stay alive while the list is used.
  EXPECT_EQ(list.head, &no);
  EXPECT_EQ(no.next, &ok);
  EXPECT_EQ(ok.next, nullptr);
  EXPECT_EQ(list.find(175, 175), &no) << "overlap: the newest wins";
  EXPECT_EQ(list.find(120, 120), &ok);
  EXPECT_EQ(list.find(240, 240), &no);
}

TEST_F(ButtonTest, RaisedLookAtConstructionWithTheLabelCentred) {
  Button ok(100, 100, 200, 200, "Ok", 1, 1, "times");
  EXPECT_EQ(ok.color, Wcp.button_shadow);
  const Font* font = widgettest::font_of(ok.option);
  // Fonts are compared by address, so this holds only while loading the same name again yields the
  // same Font object.
  EXPECT_EQ(font, GrLoadFont("@:pc8x8.fnt"));
  // Two cells of 8 make the label 16 wide, which gives 100 + 84 / 2 = 142; the height of 8 gives
  // 100 + 92 / 2 = 146.
  EXPECT_EQ(ok.text_x, 100 + (100 - 16) / 2);
  EXPECT_EQ(ok.text_y, 100 + (100 - 8) / 2);
  struct Pixel {
    int x, y, color;
  };
  // The frame lies outside the face and is six pixels thick: 94 to 99 on the low sides and 201 to
  // 206 on the high sides. The points at 93 and 207 are one pixel further out and must still be
  // background.
  const Pixel pixels[] = {
      {150, 110, Wcp.button_face},      {150, 99, Wcp.button_highlight}, {150, 94, Wcp.button_highlight},
      {99, 150, Wcp.button_highlight},  {201, 150, Wcp.button_shadow},   {206, 150, Wcp.button_shadow},
      {150, 201, Wcp.button_shadow},    {150, 93, 0},                    {207, 150, 0},
  };
  for (const Pixel& p : pixels) EXPECT_EQ(GrPixel(p.x, p.y), p.color) << "(" << p.x << ", " << p.y << ")";
  EXPECT_TRUE(widgettest::cell_shows(font, 'O', ok.text_x, ok.text_y, Wcp.button_text, Wcp.button_face));
  EXPECT_TRUE(widgettest::cell_shows(font, 'k', ok.text_x + 8, ok.text_y, Wcp.button_text, Wcp.button_face));
}

TEST_F(ButtonTest, TwoCharacterLabelAsksForACellOf50By100) {
  // The face is 100 wide and is shared by two characters, hence 100 / 2 = 50 columns for each,
  // with the whole height of 100.
  Button b(100, 100, 200, 200, "AB", 0, 1, "p50x100");
  EXPECT_EQ(b.option.font, GrLoadFont("@:pc8x8.fnt"));
  EXPECT_EQ(b.option.fgcolor, Wcp.button_text);
  EXPECT_EQ(b.option.bgcolor, Wcp.button_face);
}

TEST_F(ButtonTest, PressShowsThePressedLookUntilTheReleaseThenActs) {
  WatchedButton ok(100, 100, 200, 200, "Ok", 1, 1, "times");
  ok.looks.clear();
  ButtonList list;
  list.insert(&ok);
  queue_button(M_RIGHT_DOWN, 150, 150);  // a further press during the wait is dropped
  queue_button(M_LEFT_UP, 400, 400);     // the release may be anywhere
  list.press(150, 150);
  EXPECT_EQ(ok.looks, (std::vector<std::string>{"pressed", "raised"}));
  EXPECT_EQ(ok.actions, 1);
  // The button keeps the event that ended the wait, so its position is that of the release, not
  // that of the press.
  EXPECT_EQ(ok.event.flags, M_LEFT_UP);
  EXPECT_EQ(ok.event.x, 400);
  EXPECT_EQ(MousePendingEvent(), 0) << "the press was taken and dropped";
  EXPECT_EQ(GrPixel(150, 99), Wcp.button_highlight) << "raised again";
}

TEST_F(ButtonTest, PressedLookIsAFlatFace) {
  // The label is empty so that the centre point tests the face and cannot land on a letter.
  Button ok(100, 100, 200, 200, "", 1, 1, "times");
  ok.downcolor();
  for (auto [x, y] : {std::pair{150, 94}, {206, 150}, {150, 206}, {94, 150}, {150, 150}}) {
    EXPECT_EQ(GrPixel(x, y), Wcp.button_face) << "(" << x << ", " << y << ")";
  }
}

TEST_F(ButtonTest, PressOutsideEveryButtonNeitherActsNorWaits) {
  WatchedButton ok(100, 100, 200, 200, "Ok", 1, 1, "times");
  ButtonList list;
  list.insert(&ok);
  // An x of 100 is on the edge, which the strict hit test counts as a miss.
  list.press(100, 150);  // with nothing queued, a wait would end the test program
  EXPECT_EQ(ok.actions, 0);
}

struct Flags {
  int visible, enabled;
  bool drawn_at_construction;
  std::vector<std::string> on_press;
  int actions;
};

TEST_F(ButtonTest, VisibleAndEnabledFlags) {
  const Flags cases[] = {
      {1, 1, true, {"pressed", "raised"}, 1},
      {2, 1, false, {"pressed", "raised"}, 1},  // not drawn until its first press
      {0, 1, false, {}, 1},                     // invisible, yet it waits and acts
      {1, 0, true, {}, 0},                      // ignores presses: no look, no wait
  };
  for (const Flags& c : cases) {
    SCOPED_TRACE("visible " + std::to_string(c.visible) + " enabled " + std::to_string(c.enabled));
    // All rows draw in the same place, so without this a hidden button would be judged by the
    // pixels of the row before.
    GrClearScreen(0);
    WatchedButton b(100, 100, 200, 200, "Ok", c.visible, c.enabled, "times");
    // From 90 to 210 inclusive is 121 pixels each way; all of them are still 0 only if nothing was
    // drawn.
    EXPECT_EQ(widgettest::count_pixels(90, 90, 210, 210, 0) == 121 * 121, !c.drawn_at_construction);
    EXPECT_EQ(GrPixel(150, 99) == Wcp.button_highlight, c.drawn_at_construction);
    // A disabled button takes no event, so a release queued for it would stay in the queue.
    if (c.enabled) queue_button(M_LEFT_UP, 150, 150);
    b.press();
    EXPECT_EQ(b.looks, c.on_press);
    EXPECT_EQ(b.actions, c.actions);
  }
}

// Drawn before any press (visible 2, grown with add_x), a button shows its rest look.
TEST_F(ButtonTest, FrameStartsWithTheRaisedColours) {
  Button b(100, 100, 200, 200, "Ok", 2, 1, "times");
  // The right edge moves from 200 to 210, so the shadow side of the frame now begins at 211.
  b.add_x(10);
  EXPECT_EQ(GrPixel(150, 99), Wcp.button_highlight);
  EXPECT_EQ(GrPixel(211, 150), Wcp.button_shadow);
  EXPECT_EQ(GrPixel(150, 150), Wcp.button_face);
}

TEST_F(ButtonTest, EmptyLabelSkipsTheFontLookup) {
  // A lookup of this family would fail and wait for a key.
  Button bare(100, 100, 200, 200, "", 1, 1, "nosuchfamily");
  EXPECT_EQ(bare.label_len, 0);
  EXPECT_EQ(widgettest::count_pixels(100, 100, 200, 200, Wcp.button_face), 101 * 101);

  // Laid out on purpose, an empty label asks for a cell the face's width.
  ASSERT_TRUE(GrQueueKey(' '));
  // Unlike the constructor, this call does look the font up, which is why a key was queued for the
  // failure message. The label is 0 wide, so it starts at 100 + 100 / 2 = 150, and the default
  // font's height of 14 gives 143.
  bare.locate(0, 0, 0, 0);
  EXPECT_EQ(bare.text_x, 150);
  EXPECT_EQ(bare.text_y, 100 + (100 - 14) / 2);
}

TEST_F(ButtonTest, FailedLookupReportsAndCentresWithTheDefaultFont) {
  // Five default-font cells, 40 pixels, on a face 37 wide: no 8-wide font fits a
  // cell of 7.
  ASSERT_TRUE(GrQueueKey(' '));
  // The lookup fails inside the constructor, so the key has to be queued before this line. The
  // cell width is 37 / 5 = 7.
  Button b(100, 100, 137, 200, "ABCDE", 0, 1, "times");
  EXPECT_TRUE(widgettest::message_line_shows("Null from GrFind in button 0"));
  EXPECT_EQ(b.option.font, nullptr);
  EXPECT_EQ(b.text_x, 99) << "-3 / 2 truncates to -1";
  EXPECT_EQ(b.text_y, 100 + (100 - 14) / 2);
}

}  // namespace
