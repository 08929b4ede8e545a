// The two ways the kit ends a program: a fatal error, and an end a driver asks for
// (a closed window, a script that ran out). Both give the display back first.
#include <cstdio>
#include <cstdlib>

#include "kit/screen.h"

namespace bevel::kit {

void fatal(int status, const std::string& message) {
  leave_graphics(false);
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::exit(status);
}

void kit_end_program(int status, const std::string& message) {
  leave_graphics(true);
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::exit(status);
}

}  // namespace bevel::kit
