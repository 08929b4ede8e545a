// fonts.dir: load_fontDB on any bytes, then best-font searches over whatever it
// kept. The scratch directory also holds one good font, "good.fnt", so entries that
// name it load a real font.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "bevel/detail/text.h"

namespace {

std::vector<uint8_t> good_font() {
  // 8 x 8, fixed width, codes 65 to 66, every glyph a box outline.
  std::vector<uint8_t> f(56, 0);
  auto put16 = [&](size_t at, unsigned v) { f[at] = v & 0xFF, f[at + 1] = v >> 8 & 0xFF; };
  f[0] = 0x14, f[1] = 0x02, f[2] = 0x59, f[3] = 0x19;
  f[4] = 16;
  put16(8, 8), put16(10, 8), put16(12, 65), put16(14, 66), put16(16, 1), put16(20, 6), put16(22, 1);
  std::memcpy(&f[24], "good", 4);
  std::memcpy(&f[40], "g", 1);
  for (int glyph = 0; glyph < 2; ++glyph)
    for (int row = 0; row < 8; ++row) f.push_back(row == 0 || row == 7 ? 0xFF : 0x81);
  return f;
}

void set_up_once() {
  static bool done = false;
  if (done) return;
  done = true;
  auto font = good_font();
  fuzzing::write_scratch("good.fnt", font.data(), font.size());
  GrSetFontPath(fuzzing::scratch_dir());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  set_up_once();
  // The last bytes choose the searches; the rest is the directory.
  fuzzing::Bytes tail(size >= 4 ? data + size - 4 : data, size >= 4 ? 4 : 0);
  fuzzing::write_scratch("fonts.dir", data, size);
  _GrUnloadFontDB();
  if (load_fontDB() != 1) {
    FUZZ_CHECK(GrFindBestFont(8, 8, 0, "*", nullptr) == nullptr, "a search without a directory");
    return 0;
  }
  const char* patterns[] = {"*", "g", "t?mes:cour*", "*a*b*", ""};
  for (int i = 0; i < 4; ++i) {
    int w = tail.u8() % 40, h = tail.u8() % 40;
    const char* pattern = patterns[i % 5];
    for (int magnify = 0; magnify <= 1; ++magnify) {
      TextOption mine{};
      mine.fgcolor = 77;
      TextOption* got = GrFindBestFont(w, h, magnify, pattern, &mine);
      if (got == nullptr) {
        FUZZ_CHECK(mine.fgcolor == 77, "a failed search changed the caller's option");
        continue;
      }
      FUZZ_CHECK(got == &mine && got->font != nullptr && got->xmag >= 1 && got->ymag >= 1, "option");
      TextOption* made = GrFindBestFont(w, h, magnify, pattern, nullptr);
      FUZZ_CHECK(made != nullptr && made->font == got->font, "a new option finds the same font");
      _GrFree(made);
    }
  }
  return 0;
}
