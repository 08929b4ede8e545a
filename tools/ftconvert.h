// Turns a font that FreeType can read (BDF, PCF, TrueType, OpenType, Type 1) into
// bitmap glyphs for a .fnt file.
#pragma once

#include <string>

#include "tools/fntfile.h"

namespace fnt {

enum class Spacing { Automatic, Fixed, Proportional };

struct ConvertOptions {
  std::string input;
  int size = 0;         // outline: pixels per em; bitmap font: strike height (0: the only strike)
  int firstchar = 32;
  int lastchar = 126;
  Spacing spacing = Spacing::Automatic;
  int threshold = 0;    // 0: monochrome rendering; 1-255: grey rendering cut at this level
};

// Fills every field of `font` except name and family. On failure returns false
// with `error` naming the input file and the reason.
bool convert(const ConvertOptions& options, FontData& font, std::string& error);

}  // namespace fnt
