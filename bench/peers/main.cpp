// bevel-bench-peers: every case as a Google Benchmark, with items per second in
// the case's unit, so the ratio bevel / peer within a group comes from one run.
//
//   bevel-bench-peers [benchmark flags]   the benchmarks (scripts/bench reads the JSON)
//   bevel-bench-peers --list              the case names
//   bevel-bench-peers --count N NAME      NAME's work N times and nothing else, for
//                                         instruction counts under callgrind
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/peers/cases.h"

namespace {

using bevel::bench::Case;

std::vector<Case> all_cases() {
  std::vector<Case> all;
  for (auto* make : {bevel::bench::fill_cases, bevel::bench::string_cases, bevel::bench::region_cases,
                     bevel::bench::present_cases, bevel::bench::limit_cases}) {
    for (Case& c : make()) all.push_back(std::move(c));
  }
  return all;
}

void register_case(const Case& c) {
  benchmark::RegisterBenchmark(c.name().c_str(), [c](benchmark::State& state) {
    if (!c.setup()) {
      state.SkipWithError("cannot run here (see stderr)");
      return;
    }
    for (auto _ : state) {
      c.run();
      benchmark::ClobberMemory();
    }
    if (c.teardown) c.teardown();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * c.items));
    state.SetLabel(c.unit);
  });
}

int count_mode(const std::vector<Case>& cases, const char* count, const char* name) {
  char* end = nullptr;
  const long n = std::strtol(count, &end, 10);
  if (end == count || *end != '\0' || n < 0) {
    std::fprintf(stderr, "bevel-bench-peers: --count wants a number of runs, not \"%s\"\n", count);
    return 2;
  }
  for (const Case& c : cases) {
    if (c.name() != name) continue;
    if (!c.setup()) return 1;
    for (long i = 0; i < n; ++i) c.run();
    if (c.teardown) c.teardown();
    return 0;
  }
  std::fprintf(stderr, "bevel-bench-peers: no case named \"%s\" (--list shows them)\n", name);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The kit draws into memory; the sdl driver's window goes to SDL's dummy display
  // unless the caller picked a video driver.
  setenv("BEVEL_DRIVER", "memory", 1);
  unsetenv("BEVEL_INPUT");
  unsetenv("BEVEL_SHOT");
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("BEVELFONT", BEVEL_BENCH_DATA_DIR, 1);  // the window's title font

  const std::vector<Case> cases = all_cases();
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const Case& c : cases) std::printf("%s\n", c.name().c_str());
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--count") == 0) {
    if (argc != 4) {
      std::fprintf(stderr, "usage: bevel-bench-peers --count N NAME\n");
      return 2;
    }
    return count_mode(cases, argv[2], argv[3]);
  }
  for (const Case& c : cases) register_case(c);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
