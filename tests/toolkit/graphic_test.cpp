/*
 * Checks how the number of living Graphic objects controls the display mode: the first object
 * enters graphics mode, and the count's return to zero leaves it. Inside this program the global
 * color_table already holds the count above zero, so only the steady state can be seen here. Whole
 * runs, including what happens after main, are played by child programs that print key=value lines
 * for comparison.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <type_traits>

#include "bevel/window.h"

// A compiler-made copy would skip the counting constructor, yet its destructor would still lower
// the count, so copying has to stay impossible.
static_assert(!std::is_copy_constructible_v<Graphic>);
static_assert(!std::is_copy_assignable_v<Graphic>);

namespace {

struct Leaf : Graphic {};
struct Middle : Graphic {
  Leaf leaf;
};
// Shaped like a text window: itself, its window, and that window's title bar.
struct Nested : Graphic {
  // This member brings two Graphic bases, its own and that of its leaf. With the base of Nested
  // itself, one object adds 3 to the count.
  Middle middle;
};

// Runs a child program and collects its "key=value" lines.
std::map<std::string, int> run_probe(const char* path, int* status) {
  std::map<std::string, int> facts;
  FILE* out = popen(path, "r");
  // The status is left as it was, so the callers' starting value of -1 makes their check for 0
  // fail.
  if (out == nullptr) return facts;
  char line[256];
  // Reads until the child closes its output, so the lines its exit hook prints after main are
  // included.
  while (std::fgets(line, sizeof line, out) != nullptr) {
    std::string text(line);
    const auto eq = text.find('=');
    if (eq != std::string::npos) facts[text.substr(0, eq)] = std::stoi(text.substr(eq + 1));
  }
  *status = pclose(out);
  return facts;
}

void expect_facts(const std::map<std::string, int>& facts,
                  const std::map<std::string, int>& expected) {
  // Walks only the expected keys, so a probe may report more than a test asks for. A missing key
  // ends this helper but not the test that called it.
  for (const auto& [key, value] : expected) {
    auto it = facts.find(key);
    ASSERT_NE(it, facts.end()) << "the child did not report " << key;
    EXPECT_EQ(it->second, value) << key;
  }
}

}  // namespace

TEST(Graphic, GlobalTableEnteredTheModeBeforeMain) {
  EXPECT_TRUE(GrInGraphicsMode());
  EXPECT_EQ(Graphic::initialized, 1);
  EXPECT_GE(Graphic::ccount, 1);
  // Holds only in a run where nothing has yet been read into the global table, since reading adds
  // to the two built-in entries.
  EXPECT_EQ(color_table.count, 2);
  EXPECT_EQ(Graphic::MaxX, GrScreenX() - 1);
  EXPECT_EQ(Graphic::MaxY, GrScreenY() - 1);
  EXPECT_EQ(Graphic::MaxC, GrNumColors());
  EXPECT_GT(Graphic::MaxX, 0);
  // The depth this run was asked for, so a setting that did not reach the kit shows.
  int width = 0, height = 0, depth = 0;
  const char* setting = std::getenv("BEVEL_DRIVER");
  // All three numbers must be matched, as in "memory 640x480x256"; with any other setting the
  // comparison is skipped.
  if (setting != nullptr && std::sscanf(setting, "memory %dx%dx%d", &width, &height, &depth) == 3) {
    EXPECT_EQ(Graphic::MaxC, depth);
    EXPECT_EQ(Graphic::MaxX, width - 1);
    EXPECT_EQ(Graphic::MaxY, height - 1);
  }
}

TEST(Graphic, EverySubobjectCountsAndLeavesTheModeAlone) {
  // At least 1 because of the global table, so the objects below never bring the count to zero and
  // the mode stays.
  const int before = Graphic::ccount;
  {
    Nested n;
    EXPECT_EQ(Graphic::ccount, before + 3);
    EXPECT_EQ(n.context, nullptr);
    EXPECT_EQ(n.middle.leaf.context, nullptr);
    {
      Graphic plain;
      EXPECT_EQ(Graphic::ccount, before + 4);
    }
    EXPECT_EQ(Graphic::ccount, before + 3);
  }
  EXPECT_EQ(Graphic::ccount, before);
  EXPECT_TRUE(GrInGraphicsMode());
}

TEST(Graphic, ProgramWithTheTableSwitchesOnceEachWayAndBackOnlyAtExit) {
  int status = -1;
  const auto facts = run_probe(MODE_SWITCH_PROBE, &status);
  EXPECT_EQ(status, 0);
  // The value max_before_first_switch joins the cached limits and the initialized flag with OR, so
  // 0 means that all of them were still zero at the first switch. The probe creates and destroys
  // many objects between start and end, yet to_graphics stays 1 because the table keeps the count
  // from reaching zero. The one switch back shows up only in the exit lines.
  expect_facts(facts, {
                          {"main.max_before_first_switch", 0},
                          {"main.start.ccount", 1},
                          {"main.start.to_graphics", 1},
                          {"main.start.table_count", 2},
                          {"main.end.to_graphics", 1},
                          {"main.end.to_text", 0},
                          {"main.end.ccount", 1},
                          {"main.end.in_graphics", 1},
                          {"exit.to_graphics", 1},
                          {"exit.to_text", 1},
                          {"exit.other_modes", 0},
                          {"exit.in_graphics", 0},
                          {"exit.ccount", 0},
                      });
}

TEST(Graphic, WithoutTheTableTheFirstObjectSwitchesAndALateOneOnlyCounts) {
  int status = -1;
  const auto facts = run_probe(MODE_SWITCH_PROBE_BARE, &status);
  EXPECT_EQ(status, 0);
  // When the first object dies the count reaches zero and text mode returns. The late object
  // raises the count to 1 again, but to_graphics stays at 1 and the mode stays text, so its end
  // causes no second switch back either.
  expect_facts(facts, {
                          {"main.start.cached", 0},
                          {"main.start.in_graphics", 0},
                          {"first.to_graphics", 1},
                          {"first.in_graphics", 1},
                          {"first.cache_matches", 1},
                          {"first.churn.to_text", 0},
                          {"after_first.to_text", 1},
                          {"after_first.in_graphics", 0},
                          {"late.to_graphics", 1},
                          {"late.in_graphics", 0},
                          {"late.ccount", 1},
                          {"after_late.to_text", 1},  // it was already text mode: no switch
                          {"exit.to_graphics", 1},
                          {"exit.to_text", 1},
                          {"exit.other_modes", 0},
                          {"exit.ccount", 0},
                      });
}
