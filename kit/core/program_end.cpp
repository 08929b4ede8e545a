// The ways the kit ends a program: a fatal error, an end a driver asks for (a closed
// window, a script that ran out), and a signal that asks the program to end. All give
// the display back first. And the end of every run: the film and the recording are
// finished, and an output that could not be written whole gives the run the status
// kOutputFailedStatus.
//
// A terminating signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) in graphics mode is taken
// where the kit next hears from the driver (the driver's wait returns at once): the
// recording gets a line saying the run was cut, the film its last frame, the screen
// picture is saved, the display given back, and the process ends by the signal. A
// driver's own handler (one that gives a console back) runs first and passes the
// signal on to this one. A second signal, or one outside graphics mode, where the kit
// may never be called again, ends the process at once with only what is safe in a
// handler: the recording's line, and every temporary file removed.
//
// A crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) does only that
// much too, then ends the process by the signal as it would have (a core dump
// included): a film or picture half written leaves the old file and no temporary one.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/whole_file.h"
#include "kit/core/screen.h"

namespace bevel::kit {

constinit volatile sig_atomic_t g_stop_signal = 0;

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

bool output_failed = false;
bool status_given = false;  // the kit chose the exit status itself

[[noreturn]] void end_by_signal(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  std::_Exit(128 + sig);
}

// Async-signal-safe.
void on_stop_signal(int sig) {
  const int saved_errno = errno;
  if (g_stop_signal == 0 && screen().graphics) {
    g_stop_signal = sig;
  } else {
    record_cut_in_handler();
    files::remove_temporary_files();
    // The signal's default action ends the process as soon as this handler returns.
    signal(sig, SIG_DFL);
    raise(sig);
  }
  errno = saved_errno;
}

// Async-signal-safe. Installed with SA_RESETHAND: a fault met again as the handler
// returns (the instruction runs again), or the signal raised here, takes the
// default action.
void on_crash_signal(int sig) {
  const int saved_errno = errno;
  record_cut_in_handler();
  files::remove_temporary_files();
  raise(sig);
  errno = saved_errno;
}

// Installs `handler` for each of `signals` that the program (or a sanitizer's
// run-time) has left at its default action: one it handles or ignores (nohup) is
// left to it.
template <size_t N>
void take_where_default(const int (&signals)[N], void (*handler)(int), int flags) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = handler;
  action.sa_flags = flags;
  for (int sig : signals) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL && !(old.sa_flags & SA_SIGINFO))
      sigaction(sig, &action, nullptr);
  }
}

void finish_outputs() {
  finish_film();
  finish_recording();
}

void end_of_run() {
  finish_outputs();
  if (g_stop_signal != 0) end_by_signal(g_stop_signal);  // taken while the run ended
  if (output_failed && !status_given) {
    // exit() has begun: the status can only be changed by ending at once.
    std::fflush(nullptr);
    std::_Exit(kOutputFailedStatus);
  }
}

void take_signals() {
  // The program's reads and writes go on as if nothing happened (a poll() still
  // returns, so that a driver's wait sees the request).
  take_where_default(kStopSignals, on_stop_signal, SA_RESTART);
  take_where_default(kCrashSignals, on_crash_signal, SA_RESETHAND);
  // A file-size limit makes a write fail, reported like a full disk, instead of
  // killing the program without a word.
  struct sigaction old {};
  if (sigaction(SIGXFSZ, nullptr, &old) == 0 && old.sa_handler == SIG_DFL && !(old.sa_flags & SA_SIGINFO))
    signal(SIGXFSZ, SIG_IGN);
}

}  // namespace

void note_output_failed() { output_failed = true; }

void register_run_end() {
  static const bool registered = [] {
    take_signals();
    return std::atexit(end_of_run) == 0;
  }();
  (void)registered;
}

bool kit_stop_requested() { return g_stop_signal != 0; }

void take_stop_signal() {
  const int sig = g_stop_signal;
  record_cut(sig);
  leave_graphics(true);  // the film's last frame, the screen picture, the display given back
  finish_outputs();
  std::fflush(nullptr);
  end_by_signal(sig);
}

void fatal(int status, const std::string& message) {
  status_given = true;
  leave_graphics(false);
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::exit(status);
}

void kit_end_program(int status, const std::string& message) {
  if (status == 0) record_close();
  leave_graphics(true);
  finish_outputs();
  if (status == 0 && output_failed) status = kOutputFailedStatus;
  status_given = true;
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::exit(status);
}

}  // namespace bevel::kit
