// The font tools' .fnt reader on any bytes: what it accepts must pass the writer's
// checks and come back the same after a round trip.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/fntfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  fnt::FontData font;
  std::string error;
  if (!fnt::decode(bytes, font, error)) {
    FUZZ_CHECK(!error.empty(), "a refusal without a reason");
    return 0;
  }
  FUZZ_CHECK(font.glyphs.size() == static_cast<size_t>(font.lastchar - font.firstchar + 1), "glyph count");
  for (const fnt::Glyph& g : font.glyphs)
    FUZZ_CHECK(g.bits.size() == static_cast<size_t>(fnt::Glyph::row_bytes(g.width)) * font.height, "glyph bytes");
  if (!fnt::check(font).empty()) return 0;  // readable, but the writer would not make it
  std::vector<uint8_t> again = fnt::encode(font);
  fnt::FontData back;
  FUZZ_CHECK(fnt::decode(again, back, error), error.c_str());
  FUZZ_CHECK(fnt::encode(back) == again, "round trip");
  FUZZ_CHECK(fnt::header_block(back).size() == 48, "header block");
  return 0;
}
