// The recording of a run (BEVEL_RECORD): every input event the program takes from its
// driver, in the input script's format, with the real pauses between them, so that
// the memory driver replays the run to the same picture. Events are recorded where the
// program takes them, not where the driver posts them: what the queue joined or
// dropped on the way is then the same in the replay. Each line is written at once.
#include <cerrno>
#include <chrono>
#include <string>

#include "kit/input/input_script.h"
#include "kit/input/input.h"
#include "kit/capture/output_file.h"
#include "kit/core/quoted.h"
#include "kit/core/screen.h"

namespace bevel::kit {
namespace {

using Clock = std::chrono::steady_clock;

struct Recorder {
  StreamFile file;
  Clock::time_point last;  // the time the latest wait line reached
};

// Made at the first graphics mode and kept to the end of the process: the end of the
// run still writes to it after static destructors have run.
Recorder* recorder = nullptr;

const char* program_name() {
#ifdef __GLIBC__
  return program_invocation_short_name;
#else
  return "program";
#endif
}

std::string mode_text() {
  const Screen& s = screen();
  return std::to_string(s.frame.width) + "x" + std::to_string(s.frame.height) + "x" + std::to_string(s.colors);
}

void write_line(const std::string& line) {
  const std::string text = line + "\n";
  // After a failed write (reported once) the file takes nothing more: events are no
  // longer even turned into lines.
  if (!recorder->file.write(text.data(), text.size())) input().recording = false;
}

// The pause since the last line, in whole milliseconds; what is left over counts
// towards the next one, so that long runs do not drift.
void write_pause() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - recorder->last).count();
  if (ms <= 0) return;
  recorder->last += std::chrono::milliseconds(ms);
  write_line("wait " + std::to_string(ms));
}

bool script_event_of(const MouseEvent& e, ScriptEvent* s) {
  s->x = e.x, s->y = e.y;
  switch (e.flags) {
    case M_MOTION: s->kind = ScriptEvent::Kind::move; return true;
    case M_LEFT_DOWN: s->kind = ScriptEvent::Kind::press, s->button = M_LEFT; return true;
    case M_LEFT_UP: s->kind = ScriptEvent::Kind::release, s->button = M_LEFT; return true;
    case M_RIGHT_DOWN: s->kind = ScriptEvent::Kind::press, s->button = M_RIGHT; return true;
    case M_RIGHT_UP: s->kind = ScriptEvent::Kind::release, s->button = M_RIGHT; return true;
    case M_MIDDLE_DOWN: s->kind = ScriptEvent::Kind::press, s->button = M_MIDDLE; return true;
    case M_MIDDLE_UP: s->kind = ScriptEvent::Kind::release, s->button = M_MIDDLE; return true;
    case M_KEYPRESS: s->kind = ScriptEvent::Kind::key, s->key = e.key; return e.key >= 1 && e.key <= 0x1FF;
    default: return false;
  }
}

}  // namespace

void recording_mode_set() {
  if (recorder != nullptr) {
    if (recorder->file.is_open()) write_line("# mode " + mode_text());
    return;
  }
  const std::string path = record_setting();
  if (path.empty()) return;
  auto* r = new Recorder;
  std::string error;
  if (!r->file.open("BEVEL_RECORD", path, &error)) {
    delete r;
    fatal(1, "bevel: BEVEL_RECORD=" + kit::quoted(path) + ": cannot record the run: " + error);
  }
  recorder = r;
  recorder->last = Clock::now();
  write_line("# " + escaped(program_name()) + " recorded by bevel: BEVEL_DRIVER=" +
             kit::quoted(driver_setting_text()) +
             ", mode " + mode_text());
  input().recording = true;
}

void record_event(const MouseEvent& e) {
  ScriptEvent s;
  if (!script_event_of(e, &s)) return;
  write_pause();
  write_line(script_line(s));
}

void record_close() {
  if (recorder == nullptr || !input().recording) return;
  write_pause();
  write_line(script_line(ScriptEvent{ScriptEvent::Kind::close}));
}

void finish_recording() {
  if (recorder == nullptr) return;
  input().recording = false;
  write_line("# end of the run");
  delete recorder;
  recorder = nullptr;
}

}  // namespace bevel::kit
