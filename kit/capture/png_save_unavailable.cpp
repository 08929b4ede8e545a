// GrSaveScreenPNG where the build has no PNG library (the browser build): saving
// fails, and says so, rather than leaving a missing file unexplained.
#include <cstdio>

#include "kit/core/screen.h"

bool GrSaveScreenPNG(const char* path) {
  std::fprintf(stderr, "bevel: cannot save the screen to %s: this build has no PNG support\n",
               path != nullptr && *path != '\0' ? path : "(no file name)");
  return false;
}
