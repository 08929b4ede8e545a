/*
 * Loads the shipped colour table and colour scheme once into the globals color_table and Wcp, then
 * checks that both reads finished and that the resulting colours can be used. The tests share the
 * loaded globals and the three flags and change none of them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "bevel/window.h"

namespace {

const std::string data_dir = BEVEL_SOURCE_DATA_DIR;

// The shipped files, read as start-up reads them, into the program's own table and
// scheme.
class ShippedFiles : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. Loading for each test would append every colour
  // to the global table again.
  static void SetUpTestSuite() {
    std::ifstream colours(data_dir + "/COLOR.DAT", std::ios::binary);
    std::ifstream scheme(data_dir + "/PCOL.DAT", std::ios::binary);
    // Taken before reading, because reaching the end of a file also makes good() false.
    opened = colours.good() && scheme.good();
    colours >> color_table;
    colours_complete = !colours.fail();
    scheme >> Wcp;
    scheme_complete = !scheme.fail();
  }
  static inline bool opened = false;
  static inline bool colours_complete = false;
  static inline bool scheme_complete = false;
};

}  // namespace

TEST_F(ShippedFiles, ReadCompletely) {
  ASSERT_TRUE(opened) << "COLOR.DAT and PCOL.DAT in " << data_dir;
  EXPECT_TRUE(colours_complete);
  EXPECT_TRUE(scheme_complete);
}

// Every entry fits a 16-colour table, so no mode but the 2-colour one loses a colour.
TEST_F(ShippedFiles, EveryColourFitsAndEveryRoleIsNamed) {
  if (GrNumColors() == 2) GTEST_SKIP() << "a 2-colour table takes no entries";
  EXPECT_NE(color_table.c("END"), -1) << "the table was full before the END entry";
  EXPECT_NE(color_table.c("RED"), -1) << "the mouse pointer asks for RED";
  // Walks the roles as 19 consecutive ints starting at background, so it depends on the order and
  // number of those fields.
  const int* field = &Wcp.background;
  for (int i = 0; i < 19; ++i) EXPECT_NE(field[i], -1) << "role " << i;
}

TEST_F(ShippedFiles, ContrastingRolesDiffer) {
  if (GrNumColors() == 2) GTEST_SKIP() << "a 2-colour table takes no entries";
  // Different names can still end up as the same colour, and text or an edge in the colour of its
  // surroundings would disappear.
  EXPECT_NE(Wcp.char_in_win, Wcp.window);
  EXPECT_NE(Wcp.char_act_title, Wcp.active_title_bar);
  EXPECT_NE(Wcp.button_text, Wcp.button_face);
  EXPECT_NE(Wcp.button_highlight, Wcp.button_face);
  EXPECT_NE(Wcp.button_shadow, Wcp.button_face);
  EXPECT_NE(Wcp.button_highlight, Wcp.button_shadow);
  EXPECT_NE(Wcp.window, Wcp.background);
  EXPECT_NE(Wcp.active_title_bar, Wcp.inact_title_bar);
}
