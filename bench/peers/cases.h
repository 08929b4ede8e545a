// The cases of the peer benchmark: bevel and the libraries a user would pick
// instead, each doing the same work. A case names its group ("fill 8-bit 100x100
// replace") and who does the work ("bevel ...", or the peer), so that the report
// can divide bevel's rate by each peer's rate in the same group.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace bevel::bench {

struct Case {
  std::string group;           // the work, e.g. "fill 8-bit 100x100 replace"
  std::string who;             // "bevel ..." for bevel, the peer's call otherwise
  double items;                // pixels, glyphs or cells one run handles
  std::string unit;            // what an item is: "px", "glyph", "cell"
  // Untimed, once before a series of runs; false (after a line on stderr saying
  // why) when the case cannot run here.
  std::function<bool()> setup;
  std::function<void()> run;   // the timed work
  std::function<void()> teardown = {};  // untimed, after a series of runs (may be empty)

  std::string name() const { return group + "/" + who; }
};

std::vector<Case> fill_cases();
std::vector<Case> string_cases();
std::vector<Case> region_cases();
std::vector<Case> present_cases();
// Every mode and size beside the limit of the same work (groups "limits|...").
std::vector<Case> limit_cases();

}  // namespace bevel::bench
