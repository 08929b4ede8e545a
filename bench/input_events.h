// Shared by the benchmarks of the input path (input_bench, record_bench, film_bench):
// one event posted as a driver posts it and taken by MouseGetEvent, which also asks
// the driver to present, on a driver that does nothing else. Each binary sets the
// environment it measures before the first mode switch, so that the benchmarks of a
// run may come in any order.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bevel/kit.h"
#include "kit/test_support.h"

namespace bevel_bench {

// Shows nothing and delivers nothing, so that only the kit's own path is timed.
class QuietDriver final : public bevel::kit::Driver {
 public:
  const char* name() const override { return "quiet"; }
  bool open(const GrFrame&, std::string*) override { return true; }
  void close() override {}
  bool has_mouse() override { return true; }
  void pump(int) override {}
  void present() override {}
  void palette_changed() override {}
};

// 640 x 480 x 256 on the quiet driver, the mouse on.
inline void enter_mode() {
  static const bool once = [] {
    bevel::kit::kit_use_driver(std::make_unique<QuietDriver>());
    GrSetMode(8);
    MouseInit();
    return true;
  }();
  (void)once;
}

inline void take_events(benchmark::State& state) {
  enter_mode();
  int x = 0;
  for (auto _ : state) {
    x = (x + 1) & 255;
    bevel::kit::kit_post_motion(x, 10, 0);
    MouseEvent e;
    MouseGetEvent(M_MOTION | M_POLL, &e);
    benchmark::DoNotOptimize(e);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace bevel_bench
