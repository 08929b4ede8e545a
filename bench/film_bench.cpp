// The input path with BEVEL_FILM set: each presentation compares the 640 x 480 frame
// with the last one filmed (here it never changes, so nothing is encoded).
#include <cstdlib>

#include "bench/input_events.h"

namespace {

const bool kFilming = [] { return setenv("BEVEL_FILM", "/dev/null", 1) == 0 && unsetenv("BEVEL_RECORD") == 0; }();

void event_filmed(benchmark::State& state) { bevel_bench::take_events(state); }
BENCHMARK(event_filmed)->Name("event/filmed");

}  // namespace
