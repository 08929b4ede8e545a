// The recording of a run (BEVEL_RECORD): every input event the program takes from its
// driver, in the input script's format, with the pauses between them on the kit's
// input clock (a display's real ticks, a script's made-up ones), so that the memory
// driver replays the run to the same picture. Events are recorded where the program
// takes them, not where the driver posts them: what the queue joined or dropped on
// the way is then the same in the replay. Each event is written at once, so a run cut
// short leaves a good beginning of its recording.
//
// Whatever is written, the replay reads: a pause longer than a wait line allows is
// split over several, and the recording stops, with a last line saying so, before it
// would outgrow what a replay reads (kMaxScriptBytes).
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>

#include "kit/input/input_script.h"
#include "kit/input/input.h"
#include "common/whole_file.h"
#include "kit/capture/output_file.h"
#include "kit/core/quoted.h"
#include "kit/core/screen.h"

namespace bevel::kit {
namespace {

// How much longer than the real time a first pause on the input clock may be.
constexpr int64_t kClockSlackMs = 1000;
// Room kept at the end of a full recording for its last line.
constexpr size_t kLastLineRoom = 128;
constexpr char kCutInHandler[] = "# the run was cut by a signal\n";

struct Recorder {
  StreamFile file;
  std::string path;
  int32_t last = 0;    // the input clock's time that the latest wait line reached
  bool first = true;   // no event recorded yet
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  size_t written = 0;  // bytes in the file
  bool done = false;   // the last line is written (or the file is broken)
};

// Made at the first graphics mode and kept to the end of the process: the end of the
// run still writes to it after static destructors have run.
Recorder* recorder = nullptr;
// The file's descriptor for a signal handler's last line, -1 when there is none.
constinit volatile sig_atomic_t g_record_fd = -1;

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

void stop_recording() {
  recorder->done = true;
  input().recording = false;
  g_record_fd = -1;
}

void write_text(const std::string& text) {
  if (recorder->done) return;
  // After a failed write (reported once) the file takes nothing more: events are no
  // longer even turned into lines.
  if (!recorder->file.write(text.data(), text.size())) {
    // A write cut short (a full disk, a file-size limit) may have left part of a
    // line: the file goes back to its whole lines, so the replay still reads it.
    recorder->file.cut_to(recorder->written);
    note_output_failed();
    stop_recording();
    return;
  }
  recorder->written += text.size();
}

// A comment line that ends the recording.
void write_last_line(const std::string& line) {
  write_text(line + "\n");
  stop_recording();
}

// Writes `text` (whole lines) if the recording still has room for it and its last
// line; else ends the recording there, saying why.
void write_lines(const std::string& text) {
  if (recorder->done) return;
  if (recorder->written + text.size() + kLastLineRoom > kMaxScriptBytes) {
    std::fprintf(stderr, "bevel: BEVEL_RECORD=%s: the recording stops here: a replay reads at most %zu MiB\n",
                 kit::quoted(recorder->path).c_str(), kMaxScriptBytes >> 20);
    std::fflush(stderr);
    note_output_failed();
    write_last_line("# the recording stops here: a replay reads at most " + std::to_string(kMaxScriptBytes >> 20) +
                    " MiB");
    return;
  }
  write_text(text);
}

// The pause from the last line to `now`, as wait lines of at most an hour each.
std::string pause_lines(int32_t now) {
  // The clock's 32-bit field may wrap; the difference stays right across it.
  int64_t ms = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(recorder->last));
  if (recorder->first) {
    // A driver's clock may count from another origin than the recording (libinput's
    // from the machine's start): a first pause longer than the recording has really
    // lasted is taken as that real time.
    recorder->first = false;
    const int64_t real =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - recorder->started).count();
    if (ms > real + kClockSlackMs) ms = real;
  }
  recorder->last = now;
  return ms > 0 ? wait_lines(ms) : std::string();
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

std::string recording_refusal(const std::string& path) {
  files::Target target;
  std::string error;
  return files::resolve_output(path, true, true, &target, &error) ? std::string() : error;
}

void recording_mode_set() {
  if (recorder != nullptr) {
    if (recorder->file.is_open()) write_lines("# mode " + mode_text() + "\n");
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
  r->path = path;
  r->last = input().time;
  recorder = r;
  g_record_fd = r->file.fd();
  write_lines("# " + escaped(program_name()) + " recorded by bevel: BEVEL_DRIVER=" +
              kit::quoted(driver_setting_text()) + ", mode " + mode_text() + "\n");
  input().recording = !recorder->done;
}

void record_event(const MouseEvent& e) {
  ScriptEvent s;
  if (recorder == nullptr || !script_event_of(e, &s)) return;
  write_lines(pause_lines(e.time) + script_line(s) + "\n");
}

void record_close() {
  if (recorder == nullptr || !input().recording) return;
  write_lines(pause_lines(input().time) + script_line(ScriptEvent{ScriptEvent::Kind::close}) + "\n");
}

void record_cut(int sig) {
  if (recorder == nullptr || recorder->done) return;
  const char* name = sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : sig == SIGHUP ? "SIGHUP" : "SIGQUIT";
  write_last_line(std::string("# the run was cut by ") + name);
}

void record_cut_in_handler() {
  const int fd = g_record_fd;
  if (fd < 0) return;
  g_record_fd = -1;
  (void)!::write(fd, kCutInHandler, sizeof kCutInHandler - 1);
}

void finish_recording() {
  if (recorder == nullptr) return;
  if (!recorder->done) write_last_line("# end of the run");
  delete recorder;
  recorder = nullptr;
}

}  // namespace bevel::kit
