// The film where the build has no GIF library (the browser build): BEVEL_FILM is
// refused at the first graphics mode, rather than leaving a missing file unexplained.
#include "kit/core/quoted.h"
#include "kit/core/screen.h"

namespace bevel::kit {

std::string film_refusal(const std::string&) { return "this build has no GIF support"; }

void film_mode_set() {
  const std::string path = film_setting();
  if (!path.empty()) fatal(1, "bevel: BEVEL_FILM=" + kit::quoted(path) + ": cannot film the run: this build has no GIF support");
}

void film_frame() {}
void finish_film() {}

}  // namespace bevel::kit
