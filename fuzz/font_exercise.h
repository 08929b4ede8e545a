// Draws with a font every way the text layer can, on the guarded screen: every
// code as byte, word and attribute text, in the four directions, magnified, and
// through a text region when the font has fixed width.
#pragma once

#include <vector>

#include "fuzz/fuzz_support.h"
#include "bevel/detail/text.h"

namespace fuzzing {

inline void exercise_font(Font* font, GuardedScreen& screen) {
  static const TextColorTable fgtable[] = {3, 15, 0x01000007, 0x40000001};
  static const TextColorTable bgtable[] = {2, 1, ColorNone};
  std::vector<uint8_t> bytes(256), words;
  for (int c = 0; c < 256; ++c) bytes[c] = static_cast<uint8_t>(c);
  // Word text reaches the codes above 255 of a font that has them.
  for (unsigned c = font->firstchar; c <= font->lastchar && words.size() < 2 * 600; ++c) {
    words.push_back(static_cast<uint8_t>(c & 0xFF));
    words.push_back(static_cast<uint8_t>(c >> 8));
  }
  const int length = static_cast<int>(words.size() / 2);
  TextOption option{font, 1, 1, 15 | GR_UNDERLINE_TEXT, 1, 0, 0, 0, GR_BYTE_TEXT, fgtable, bgtable};
  for (int dir = 0; dir < 4; ++dir) {
    for (int mag = 1; mag <= 2; ++mag) {
      option.direct = static_cast<int8_t>(dir);
      option.xmag = option.ymag = mag;
      option.chrtype = GR_BYTE_TEXT;
      screen.snapshot();
      GrDrawString(bytes.data(), 256, 3 - dir * 5, 2, &option);
      screen.check("byte text");
      if (length > 0) {
        option.chrtype = GR_WORD_TEXT;
        GrDrawString(words.data(), length, -4, 30, &option);
        option.chrtype = GR_ATTR_TEXT;
        option.fgcolor = 0x02000003;
        GrDrawString(words.data(), length, 60, -3, &option);
        option.fgcolor = 15 | GR_UNDERLINE_TEXT;
        screen.check("word and attribute text");
      }
    }
  }
  if (!font->fixed) return;
  constexpr int kCols = 9, kRows = 4, kLine = kCols + 1;
  std::vector<uint8_t> cells(kLine * (kRows + 1)), backup(cells.size(), 0xFF);
  for (size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<uint8_t>(i * 7 + 32);
  TextRegion region{font, cells.data(), backup.data(), -3, 5, kCols, kRows, kLine, 15 | GR_UNDERLINE_TEXT,
                    0x01000002, GR_BYTE_TEXT, fgtable, bgtable};
  screen.snapshot();
  GrDumpTextRegion(&region);
  region.backup = nullptr;
  GrDumpText(-1, -1, 5, 9, &region);
  GrDumpChar('A', 2, kRows, &region);
  screen.check("text region");
}

}  // namespace fuzzing
