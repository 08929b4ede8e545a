// bevel-bench-text: the text layer's hot paths, each beside memset of the bytes it
// writes, in one run so the ratios compare like with like.
//
//   string:  GrDrawString, default 8 x 14 font, 40 characters, the usual case
//   region:  GrDumpTextRegion of 80 x 30 cells with a backup, every cell changed and
//            none changed, beside the glyph painter alone on the same cells
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "bevel/detail/kit.h"
#include "bevel/detail/text.h"

namespace {

constexpr int kChars = 40;
constexpr int kCols = 80, kRows = 30;
constexpr int kCells = kCols * kRows;
constexpr char kText[kChars + 1] = "The quick brown fox jumps over a lazy do";

// Every case draws on a 640 x 480 x 256 screen of the memory driver.
void ensureScreen() {
  if (GrInGraphicsMode()) return;
  setenv("BEVEL_DRIVER", "memory", 0);
  GrSetMode(6);
}

uint8_t* framePixel(int x, int y) {
  const GrFrame* f = GrScreenContext()->frame;
  return f->data + static_cast<ptrdiff_t>(y) * f->pitch + x;
}

void memsetBox(int w, int h, int value) {
  for (int y = 0; y < h; ++y) std::memset(framePixel(0, y), value, static_cast<size_t>(w));
}

TextOption defaultOption() {
  TextOption o{};
  o.xmag = o.ymag = 1;
  o.fgcolor = 15;
  o.bgcolor = 1;
  return o;
}

void BM_DrawString(benchmark::State& state) {
  ensureScreen();
  TextOption o = defaultOption();
  for (auto _ : state) {
    GrDrawString(kText, kChars, 0, 0, &o);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kChars * 8 * 14);
  state.SetItemsProcessed(state.iterations() * kChars);
}
BENCHMARK(BM_DrawString);

// The glyph painter alone on the same 40 cells: the floor under the string.
void BM_GlyphPainterString(benchmark::State& state) {
  ensureScreen();
  const Font* f = _GrGetDefaultFont();
  for (auto _ : state) {
    for (int i = 0; i < kChars; ++i)
      _GrDrawChar(i * 8, 0, 8, 14, f->bitmap + static_cast<uint8_t>(kText[i]) * f->glyphsize, 15, 1);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kChars * 8 * 14);
  state.SetItemsProcessed(state.iterations() * kChars);
}
BENCHMARK(BM_GlyphPainterString);

void BM_MemsetStringBox(benchmark::State& state) {
  ensureScreen();
  int v = 0;
  for (auto _ : state) {
    memsetBox(kChars * 8, 14, ++v & 0xFF);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kChars * 8 * 14);
}
BENCHMARK(BM_MemsetStringBox);

// Two pages that differ in every cell: each run shows the other one.
struct Pages {
  std::array<std::array<char, kCells>, 2> page{};
  std::array<char, kCells> backup{};
  TextRegion region{};
  Pages() {
    for (int i = 0; i < kCells; ++i) {
      page[0][static_cast<size_t>(i)] = static_cast<char>('A' + i % 26);
      page[1][static_cast<size_t>(i)] = static_cast<char>('a' + i % 26);
    }
    backup.fill(0);
    region = TextRegion{nullptr, page[0].data(), backup.data(), 0, 0, kCols, kRows, kCols, 15, 1,
                        GR_BYTE_TEXT, nullptr, nullptr};
  }
};

void BM_RegionAllChanged(benchmark::State& state) {
  ensureScreen();
  Pages p;
  int next = 0;
  for (auto _ : state) {
    p.region.buffer = p.page[static_cast<size_t>(next)].data();
    next ^= 1;
    GrDumpTextRegion(&p.region);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCells);
  state.SetBytesProcessed(state.iterations() * kCells * 8 * 14);
}
BENCHMARK(BM_RegionAllChanged);

void BM_RegionNoneChanged(benchmark::State& state) {
  ensureScreen();
  Pages p;
  GrDumpTextRegion(&p.region);
  for (auto _ : state) {
    GrDumpTextRegion(&p.region);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_RegionNoneChanged);

// What the region's changed cells cost at the least: one glyph-painter call each.
void BM_GlyphPainterCells(benchmark::State& state) {
  ensureScreen();
  Pages p;
  const Font* f = _GrGetDefaultFont();
  int next = 0;
  for (auto _ : state) {
    const char* cells = p.page[static_cast<size_t>(next)].data();
    next ^= 1;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) {
        auto code = static_cast<uint8_t>(cells[r * kCols + c]);
        _GrDrawChar(c * 8, r * 14, 8, 14, f->bitmap + code * f->glyphsize, 15, 1);
      }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_GlyphPainterCells);

void BM_MemsetRegion(benchmark::State& state) {
  ensureScreen();
  int v = 0;
  for (auto _ : state) {
    memsetBox(kCols * 8, kRows * 14, ++v & 0xFF);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kCells * 8 * 14);
}
BENCHMARK(BM_MemsetRegion);

}  // namespace
