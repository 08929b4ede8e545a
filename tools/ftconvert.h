// Turns a font that FreeType can read (BDF, PCF, TrueType, OpenType, Type 1) into
// the glyphs of a .fnt file, in two passes: plan() measures every glyph of the
// range and lays out the cell, refusing a font too large before any glyph is
// kept; glyph() then renders one glyph at a time for the writer, so memory stays
// that of one glyph whatever the range.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/fntfile.h"

namespace fnt {

enum class Spacing { Automatic, Fixed, Proportional };

struct ConvertOptions {
  std::string input;
  int size = 0;         // outline: pixels per em; bitmap font: strike height or pixels per em (0: the only strike)
  int firstchar = 32;
  int lastchar = 126;
  Spacing spacing = Spacing::Automatic;
  int threshold = 0;    // 0: monochrome rendering; 1-255: grey rendering cut at this level
  bool clip = false;    // fixed width: keep the cell at the advance and cut the ink outside it
  uint64_t max_bytes = uint64_t{64} << 20;  // the largest output file to write
};

class Converter {
 public:
  Converter();
  ~Converter();
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Opens the input and selects its size and character map.
  bool open(const ConvertOptions& options, std::string& error);

  // Fills every field of `header` except name, family and glyphs, and one width a
  // code; `notes` gets what the user should know (the range trimmed, the cell
  // grown). Errors name the input file and the reason.
  bool plan(FontData& header, std::vector<int>& widths, std::vector<std::string>& notes, std::string& error);

  // Glyph k of the planned range, as the file stores it.
  bool glyph(int k, Glyph& out, std::string& error);

  // After every glyph: a note naming the codes that lost ink under `clip`, or an
  // error if any ink was lost without it (the cell was chosen to hold it all).
  bool finish(std::vector<std::string>& notes, std::string& error);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// "65, 67-70, 200": codes as a short list of runs.
std::string code_list(const std::vector<int>& codes);

}  // namespace fnt
