// What recording (BEVEL_RECORD) and filming (BEVEL_FILM) cost the input path: one
// event posted as a driver posts it and taken by MouseGetEvent, which also asks the
// driver to present. Unset (the first benchmark), each costs one test of a flag;
// set (the later ones, which open them on /dev/null), the recorder writes a line and
// the film compares the 640 x 480 frame with the last one filmed.
//   event/unset       neither set
//   event/recorded    BEVEL_RECORD set
//   event/filmed      BEVEL_RECORD and BEVEL_FILM set, the frame unchanged
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "bevel/kit.h"
#include "kit/test_support.h"

namespace {

using namespace bevel::kit;

// A driver that shows nothing and delivers nothing, so that only the kit's own path
// is timed.
class QuietDriver final : public Driver {
 public:
  const char* name() const override { return "quiet"; }
  bool open(const GrFrame&, std::string*) override { return true; }
  void close() override {}
  bool has_mouse() override { return true; }
  void pump(int) override {}
  void present() override {}
  void palette_changed() override {}
};

// Graphics mode on the quiet driver, with what the environment asks for opened by the
// mode switch (a setting is taken up by the first mode switch that sees it).
void enter_mode() {
  static const bool once = [] {
    kit_use_driver(std::make_unique<QuietDriver>());
    return true;
  }();
  (void)once;
  GrSetMode(8);
  MouseInit();
}

void take_events(benchmark::State& state) {
  int x = 0;
  for (auto _ : state) {
    x = (x + 1) & 255;
    kit_post_motion(x, 10, 0);
    MouseEvent e;
    MouseGetEvent(M_MOTION | M_POLL, &e);
    benchmark::DoNotOptimize(e);
  }
  state.SetItemsProcessed(state.iterations());
}

void event_unset(benchmark::State& state) {
  unsetenv("BEVEL_RECORD");
  unsetenv("BEVEL_FILM");
  enter_mode();
  take_events(state);
}

void event_recorded(benchmark::State& state) {
  setenv("BEVEL_RECORD", "/dev/null", 1);
  enter_mode();
  take_events(state);
}

void event_filmed(benchmark::State& state) {
  setenv("BEVEL_FILM", "/dev/null", 1);
  enter_mode();
  take_events(state);
}

// Registered in this order on purpose: once opened, a recording stays on.
BENCHMARK(event_unset)->Name("event/unset");
BENCHMARK(event_recorded)->Name("event/recorded");
BENCHMARK(event_filmed)->Name("event/filmed");

}  // namespace
