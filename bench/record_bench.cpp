// The input path with BEVEL_RECORD set: each event taken is written as a script line
// (to /dev/null, so that the disk is not timed).
#include <cstdlib>

#include "bench/input_events.h"

namespace {

const bool kRecording = [] { return setenv("BEVEL_RECORD", "/dev/null", 1) == 0 && unsetenv("BEVEL_FILM") == 0; }();

void event_recorded(benchmark::State& state) { bevel_bench::take_events(state); }
BENCHMARK(event_recorded)->Name("event/recorded");

}  // namespace
