/*
 * Failures reach the user by two routes: report_failure leaves graphics mode and writes to stderr,
 * while a font that merely does not fit is told on the message line with graphics kept.
 */
#include "toolkit/run_failure.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "bevel/detail/text.h"
#include "bevel/window.h"

namespace bevel::toolkit {

const char* program_name(const char* given) {
  // An empty name counts as none given.
  if (given != nullptr && *given != '\0') return given;
#if defined(__GLIBC__)
  return program_invocation_short_name;
#else
  return "bevel";
#endif
}

void report_failure(const char* program, const std::string& what) {
  if (GrInGraphicsMode()) GrSetMode(1);
  std::fprintf(stderr, "%s: %s\n", program_name(program), what.c_str());
  std::fflush(stderr);
}

bool choose_font(int width, int height, const String& family, TextOption& option, const char* failure) {
  if (GrFindBestFont(width, height, 0, family.c_str(), &option) != nullptr) return true;
  // Checked only after a search has failed, to tell an unreadable directory from a family without
  // a fitting font.
  if (load_fontDB() == 0) {
    const std::string path = GrGetFontPath();
    report_failure(nullptr, "no font directory: cannot read fonts.dir in " +
                                (path.empty() ? std::string("the font path (none set)") : path) +
                                " (start the program with bevel::start(), or set BEVELFONT to the folder "
                                "holding fonts.dir and the .fnt files)");
    // Static objects are still destroyed on this exit, but the callers' local objects are not.
    std::exit(1);
  }
  mess_i(failure, 0);
  return false;
}

}  // namespace bevel::toolkit
