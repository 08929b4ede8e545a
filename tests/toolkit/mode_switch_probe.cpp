// Child program for the mode-switch tests: counts every switch into and out of
// graphics mode through a logging driver that stands in for the memory driver from
// before any other static constructor runs, exercises Graphic lifetimes, and prints
// what it saw as "key=value" lines, the last ones from an exit hook that runs after
// every static destructor.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bevel/window.h"
#include "kit/test_support.h"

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

// Counts what the kit asks of the display and passes it on to a memory driver.
class LoggingDriver final : public bevel::kit::Driver {
 public:
  explicit LoggingDriver(std::unique_ptr<bevel::kit::Driver> inner) : inner_(std::move(inner)) {}
  const char* name() const override { return "logging"; }
  bool open(const GrFrame& frame, std::string* error) override {
    // The hook is registered from the first switch, which comes from inside the
    // first Graphic constructor: so before that object's destructor, and it runs
    // after it.
    if (to_graphics + to_text + other_modes == 0) {
      std::atexit(report_at_exit);
      max_before_first_switch = Graphic::MaxX | Graphic::MaxY | Graphic::MaxC | Graphic::initialized;
    }
    if (GrCurrentMode() == 7) {
      ++to_graphics;
    } else {
      ++other_modes;
    }
    return inner_->open(frame, error);
  }
  void close() override {
    ++to_text;
    inner_->close();
  }
  bool has_mouse() override { return inner_->has_mouse(); }
  void pump(int timeout_ms) override { inner_->pump(timeout_ms); }
  void present() override { inner_->present(); }
  void palette_changed() override { inner_->palette_changed(); }

 private:
  std::unique_ptr<bevel::kit::Driver> inner_;
};

// Made before the toolkit's global colour table, whose construction is the first
// mode switch of the run.
struct InstallLoggingDriver {
  InstallLoggingDriver() {
    std::string error;
    auto memory = bevel::kit::fallback_driver().create(bevel::kit::DriverOptions{}, &error);
    if (memory == nullptr) {
      std::fprintf(stderr, "probe: no memory driver: %s\n", error.c_str());
      std::exit(3);
    }
    bevel::kit::kit_use_driver(std::make_unique<LoggingDriver>(std::move(memory)));
  }
};
__attribute__((init_priority(101))) InstallLoggingDriver install_logging_driver;

}  // namespace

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
