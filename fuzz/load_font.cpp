// Font files: GrLoadFont on any bytes (written to a scratch file and loaded by
// path), then every glyph drawn and the font unloaded again.
#include <string>

#include "fuzz/font_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::GuardedScreen screen;
  const std::string path = fuzzing::write_scratch("font.fnt", data, size);
  Font* font = GrLoadFont(path.c_str());
  if (font == nullptr) {
    FUZZ_CHECK(_GrLookupInResList(path.c_str()) == nullptr, "a failed load left a list entry");
    return 0;
  }
  FUZZ_CHECK(font->builtin == 0, "a file font marked built-in");
  FUZZ_CHECK(font->firstchar <= font->lastchar && font->height >= 1, "header");
  FUZZ_CHECK(GrLoadFont(path.c_str()) == font, "second load of the same name");
  screen.enter(size % 2 == 1);
  fuzzing::exercise_font(font, screen);
  GrUnloadFont(font);
  FUZZ_CHECK(_GrLookupInResList(path.c_str()) == nullptr, "unloaded font still listed");
  return 0;
}
