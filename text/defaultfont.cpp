// The default font: the built-in 8 x 14 font, without which no text can be drawn.
#include <cstdio>
#include <cstdlib>

#include "bevel/detail/text.h"

Font* _GrDefaultFont = nullptr;

Font* _GrGetDefaultFont() {
  if (_GrDefaultFont != nullptr) return _GrDefaultFont;
  _GrDefaultFont = GrLoadBIOSFont(GR_DEFAULT_FONT_NAME);
  if (_GrDefaultFont == nullptr) {
    GrSetMode(1);
    std::fputs("Cannot find default font: \"@:pc8x14.fnt\"\n", stderr);
    std::exit(1);
  }
  return _GrDefaultFont;
}
