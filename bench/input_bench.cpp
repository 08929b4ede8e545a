// What the input path costs with neither BEVEL_RECORD nor BEVEL_FILM set: one test
// of a flag where an event is taken and one where the frame is presented. Beside it,
// record_bench and film_bench time the same event with each set.
#include <cstdlib>

#include "bench/input_events.h"

namespace {

const bool kNothingSet = [] { return unsetenv("BEVEL_RECORD") == 0 && unsetenv("BEVEL_FILM") == 0; }();

void event_unset(benchmark::State& state) { bevel_bench::take_events(state); }
BENCHMARK(event_unset)->Name("event/unset");

}  // namespace
