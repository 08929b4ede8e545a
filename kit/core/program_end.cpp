// The two ways the kit ends a program: a fatal error, and an end a driver asks for
// (a closed window, a script that ran out). Both give the display back first. And the
// end of every run: the film and the recording are finished, and a screen picture that
// could not be saved gives the run the status kShotNotSavedStatus.
#include <cstdio>
#include <cstdlib>

#include "kit/core/screen.h"

namespace bevel::kit {
namespace {

bool shot_not_saved = false;
bool status_given = false;  // the kit chose the exit status itself

void end_of_run() {
  finish_film();
  finish_recording();
  if (shot_not_saved && !status_given) {
    // exit() has begun: the status can only be changed by ending at once.
    std::fflush(nullptr);
    std::_Exit(kShotNotSavedStatus);
  }
}

}  // namespace

void note_shot_not_saved() { shot_not_saved = true; }

void register_run_end() {
  static const bool registered = std::atexit(end_of_run) == 0;
  (void)registered;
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
  if (status == 0 && shot_not_saved) status = kShotNotSavedStatus;
  status_given = true;
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::exit(status);
}

}  // namespace bevel::kit
