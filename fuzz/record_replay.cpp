// The recorder's lines read back by the replay: for any script the parser takes, the
// lines the recorder writes for its events (each event's line, after wait lines for
// the pause before it, as the recorder joins them) parse back to the same events and
// the same pauses. Recordings the recorder wrote are the seeds.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kit/input/input_script.h"

namespace {

using bevel::kit::ScriptEvent;

struct Taken {
  ScriptEvent event;
  int64_t pause = 0;  // the waits before it
};

// The events other than waits, each with the pause before it; the pause after the
// last in *tail.
std::vector<Taken> taken_events(const std::vector<ScriptEvent>& events, int64_t* tail) {
  std::vector<Taken> out;
  int64_t pause = 0;
  for (const ScriptEvent& e : events) {
    if (e.kind == ScriptEvent::Kind::wait) {
      pause += e.ms;
      continue;
    }
    out.push_back({e, pause});
    pause = 0;
  }
  *tail = pause;
  return out;
}

bool same(const ScriptEvent& a, const ScriptEvent& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case ScriptEvent::Kind::move: return a.x == b.x && a.y == b.y;
    case ScriptEvent::Kind::press:
    case ScriptEvent::Kind::release: return a.x == b.x && a.y == b.y && a.button == b.button;
    case ScriptEvent::Kind::key: return a.key == b.key;
    default: return true;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<ScriptEvent> events;
  bevel::kit::ScriptError error;
  if (!bevel::kit::parse_input_script(std::string_view(reinterpret_cast<const char*>(data), size), &events, &error))
    return 0;
  int64_t tail = 0;
  const std::vector<Taken> want = taken_events(events, &tail);
  std::string recorded = "# recorded\n";
  for (const Taken& t : want) recorded += bevel::kit::wait_lines(t.pause) + bevel::kit::script_line(t.event) + "\n";
  recorded += bevel::kit::wait_lines(tail) + "# end of the run\n";

  std::vector<ScriptEvent> replayed;
  FUZZ_CHECK(bevel::kit::parse_input_script(recorded, &replayed, &error), error.what.c_str());
  int64_t replayed_tail = 0;
  const std::vector<Taken> got = taken_events(replayed, &replayed_tail);
  FUZZ_CHECK(got.size() == want.size(), "the replay's event count");
  for (size_t i = 0; i < got.size(); ++i) {
    FUZZ_CHECK(same(got[i].event, want[i].event), "an event read back as another");
    FUZZ_CHECK(got[i].pause == want[i].pause, "a pause read back as another");
  }
  FUZZ_CHECK(replayed_tail == tail, "the last pause");
  return 0;
}
