// bevel-fontconv's conversion on any bytes given as the input font (FreeType reads
// BDF, PCF, TrueType, OpenType and Type 1 from them); what it makes must be a font
// the writer accepts.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/fntfile.h"
#include "tools/ftconvert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  fnt::ConvertOptions options;
  options.size = data[0] % 40;
  options.spacing = static_cast<fnt::Spacing>(data[1] % 3);
  options.threshold = data[2] % 4 == 0 ? data[2] : 0;
  options.firstchar = 32;
  options.lastchar = 126;
  options.input = fuzzing::write_scratch("input.font", data + 3, size - 3);
  options.clip = data[1] & 4;
  fnt::Converter converter;
  fnt::FontData font;
  std::vector<int> widths;
  std::vector<std::string> notes;
  std::string error;
  bool ok = converter.open(options, error) && converter.plan(font, widths, notes, error);
  for (size_t k = 0; ok && k < widths.size(); ++k) {
    font.glyphs.emplace_back();
    ok = converter.glyph(static_cast<int>(k), font.glyphs.back(), error);
    FUZZ_CHECK(!ok || font.glyphs.back().width == widths[k], "the glyph has its planned width");
  }
  if (!ok) {
    FUZZ_CHECK(error.find(options.input) != std::string::npos, "the error names the input file");
    return 0;
  }
  FUZZ_CHECK(converter.finish(notes, error), "no ink is lost outside a cell chosen to hold it");
  font.name = "fuzz";
  font.family = "fuzz";
  std::string problem = fnt::check(font);
  FUZZ_CHECK(problem.empty(), problem.c_str());
  return 0;
}
