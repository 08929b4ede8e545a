// The input path with BEVEL_RECORD set: each event taken is written as a script line
// (to /dev/null, so that the disk is not timed).
#include <cstdlib>

#include "bench/input_events.h"

namespace {

const bool kRecording = [] { return setenv("BEVEL_RECORD", "/dev/null", 1) == 0 && unsetenv("BEVEL_FILM") == 0; }();

void event_recorded(benchmark::State& state) { bevel_bench::take_events(state); }
// A fixed count a run: the recorder stops (and the run ends with status 3) before a
// recording would pass the 16 MiB a replay reads, /dev/null or not, and nine runs of
// 100,000 motion lines stay well below it.
BENCHMARK(event_recorded)->Name("event/recorded")->Iterations(100000);

}  // namespace
