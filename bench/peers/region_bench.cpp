// A full 80 x 30 text region in the default 8 x 14 font, every cell different from
// what the screen shows, against memset of the same 640 x 420 pixels.
#include <array>
#include <cstring>

#include "bench/peers/cases.h"
#include "bench/peers/frames.h"
#include "bevel/kit.h"
#include "bevel/detail/text.h"

namespace bevel::bench {
namespace {

constexpr int kCols = 80, kRows = 30;
constexpr int kCells = kCols * kRows;

// Two pages that differ in every cell; each run shows the other one, so the
// comparison with the backup finds every cell changed.
struct Pages {
  std::array<std::array<char, kCells>, 2> page{};
  std::array<char, kCells> backup{};
  int next = 0;
  TextRegion region{};

  Pages() {
    for (int i = 0; i < kCells; ++i) {
      page[0][i] = static_cast<char>('A' + i % 26);
      page[1][i] = static_cast<char>('a' + i % 26);
    }
    region.buffer = page[0].data();
    region.backup = backup.data();
    region.width = kCols;
    region.height = kRows;
    region.lineoffset = kCols;
    region.fgcolor = 15;
    region.bgcolor = 1;
    region.chrtype = GR_BYTE_TEXT;
  }
};

Pages& pages() {
  static Pages p;
  return p;
}

void show_next_page() {
  Pages& p = pages();
  p.region.buffer = p.page[p.next].data();
  p.next ^= 1;
  GrDumpTextRegion(&p.region);
}

PlainFrame& memset_frame() {
  static PlainFrame frame(1);
  return frame;
}

}  // namespace

std::vector<Case> region_cases() {
  const std::string group = "text region 80x30";
  return {
      {group, "bevel GrDumpTextRegion", kCells, "cell", [] { return use_memory_screen(6); },
       show_next_page},
      {group, "memset of the region", kCells, "cell", [] { memset_frame(); return true; },
       [] { std::memset(memset_frame().data(), 1, static_cast<size_t>(kWidth) * 14 * kRows); }},
  };
}

}  // namespace bevel::bench
