/*
 * Checks mess_i and mess_s, which show a message, a blank and a number or text on the message line
 * and then wait for a key. Each call needs its key queued beforehand, and the line is read back
 * from the screen.
 */
#include <string>

#include "tests/toolkit/widget_fixture.h"

namespace {

using widgettest::WidgetTest;
using widgettest::message_line_shows;

class MessageTest : public WidgetTest {};

// Every call waits for one key; the fixture checks that none is left.
TEST_F(MessageTest, NumberMessagesShowTheMessageABlankAndTheNumber) {
  const struct {
    const char* message;
    int number;
    const char* line;
  } cases[] = {
      {"Null returned from GrFind", 0, "Null returned from GrFind 0"},
      {"Null from GrFind in button", 0, "Null from GrFind in button 0"},
      {"minus", -42, "minus -42"},
      {"", 7, " 7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // A coloured background keeps untouched cells from passing as blanks the message has drawn.
    GrClearScreen(widgettest::colour(5));
    ASSERT_TRUE(GrQueueKey('x'));
    String message = c.message;
    mess_i(message, c.number);
    EXPECT_EQ(message, c.message) << "the caller's string is not changed";
    EXPECT_EQ(kbhit(), 0);
    EXPECT_TRUE(message_line_shows(c.line));
  }
}

TEST_F(MessageTest, TextMessagesAndLinesLongerThanTheStrip) {
  ASSERT_TRUE(GrQueueKey('x'));
  mess_s("font", "");
  EXPECT_TRUE(message_line_shows("font "));

  const std::string longer = "a message that runs past the thirty-two blanks";
  ASSERT_TRUE(GrQueueKey('x'));
  mess_s("a message that runs past", "the thirty-two blanks");
  EXPECT_TRUE(message_line_shows(longer)) << "drawn in full";

  // The strip wipes 32 cells only: the tail of the longer line stays.
  ASSERT_TRUE(GrQueueKey('x'));
  mess_i("short", 1);
  // "short 1" has 7 characters and 25 blanks fill the strip to 32, so the last 14 of the longer
  // line's 46 characters remain.
  EXPECT_TRUE(message_line_shows("short 1" + std::string(25, ' ') + longer.substr(32)));
}

}  // namespace
