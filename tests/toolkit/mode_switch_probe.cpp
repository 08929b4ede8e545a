// Child program for the mode-switch tests: counts every GrSetMode call (GrSetMode is
// wrapped at link time), exercises Graphic lifetimes, and prints what it saw as
// "key=value" lines, the last ones from an exit hook that runs after every static
// destructor.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bevel/window.h"

extern "C" int __real__Z9GrSetModeiiii(int mode, int width, int height, int colors);

namespace {

int to_graphics = 0;
int to_text = 0;
int other_modes = 0;
int max_before_first_switch = -1;

void report(const char* key, int value) { std::printf("%s=%d\n", key, value); }

void report_at_exit() {
  report("exit.to_graphics", to_graphics);
  report("exit.to_text", to_text);
  report("exit.other_modes", other_modes);
  report("exit.in_graphics", GrInGraphicsMode() ? 1 : 0);
  report("exit.ccount", Graphic::ccount);
  std::fflush(stdout);
}

struct Leaf : Graphic {};
struct Middle : Graphic {
  Leaf leaf;
};
struct Nested : Graphic {
  Middle middle;
};

void churn() {
  for (int i = 0; i < 500; ++i) {
    Graphic a;
    Nested n;
  }
  std::vector<std::unique_ptr<Graphic>> many;
  for (int i = 0; i < 300; ++i) many.push_back(std::make_unique<Graphic>());
  many.clear();
}

}  // namespace

// Registered from the first call, which comes from inside the first Graphic
// constructor: the hook is thus registered before that object's destructor and runs
// after it.
extern "C" int __wrap__Z9GrSetModeiiii(int mode, int width, int height, int colors) {
  if (to_graphics + to_text + other_modes == 0) {
    std::atexit(report_at_exit);
    max_before_first_switch = Graphic::MaxX | Graphic::MaxY | Graphic::MaxC | Graphic::initialized;
  }
  if (mode == 7) {
    ++to_graphics;
  } else if (mode == 1) {
    ++to_text;
  } else {
    ++other_modes;
  }
  return __real__Z9GrSetModeiiii(mode, width, height, colors);
}

#if PROBE_WITH_COLOR_TABLE
int main() {
  report("main.start.ccount", Graphic::ccount);
  report("main.start.to_graphics", to_graphics);
  report("main.start.table_count", color_table.count);
  report("main.max_before_first_switch", max_before_first_switch);
  churn();
  report("main.end.to_graphics", to_graphics);
  report("main.end.to_text", to_text);
  report("main.end.ccount", Graphic::ccount);
  report("main.end.in_graphics", GrInGraphicsMode() ? 1 : 0);
  return 0;
}
#else
int main() {
  report("main.start.cached", Graphic::MaxX | Graphic::MaxY | Graphic::MaxC | Graphic::initialized);
  report("main.start.in_graphics", GrInGraphicsMode() ? 1 : 0);
  {
    Graphic first;
    report("first.to_graphics", to_graphics);
    report("first.in_graphics", GrInGraphicsMode() ? 1 : 0);
    report("first.cache_matches", Graphic::MaxX == GrMaxX() && Graphic::MaxY == GrMaxY() &&
                                      Graphic::MaxC == GrNumColors() && Graphic::MaxX > 0);
    churn();
    report("first.churn.to_text", to_text);
  }
  report("after_first.to_text", to_text);
  report("after_first.in_graphics", GrInGraphicsMode() ? 1 : 0);
  {
    Graphic late;
    report("late.to_graphics", to_graphics);
    report("late.in_graphics", GrInGraphicsMode() ? 1 : 0);
    report("late.ccount", Graphic::ccount);
  }
  report("after_late.to_text", to_text);
  return 0;
}
#endif
