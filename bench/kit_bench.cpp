// The kit's hot paths beside memset of the same bytes in the same frame, each with
// a bytes/s rate, so the ratios of one run can be read off side by side:
//   fill/<frame>/<area>/<op> against memset/<frame>/<area>, hline against memset of
//   its row, glyph/8x14/<kind> against memset of the glyph cell's bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "bevel/detail/kit.h"

namespace {

// Benchmarks never open a window.
const bool kMemoryDriver = [] { return setenv("BEVEL_DRIVER", "memory", 1) == 0; }();

struct Area {
  int w, h;
};
constexpr Area kSmall{100, 100};
constexpr Area kFull{640, 480};

int mode_for(int bytes_per_pixel) { return bytes_per_pixel == 1 ? 6 : 9; }

const GrFrame& frame_in_mode(int bytes_per_pixel) {
  if (!GrInGraphicsMode() || GrScreenContext()->frame->bytes_per_pixel != bytes_per_pixel)
    GrSetMode(mode_for(bytes_per_pixel));
  return *GrScreenContext()->frame;
}

// memset of exactly the bytes a fill of `a` at (10, 10) writes (the whole frame when
// `a` is the screen).
void memset_area(benchmark::State& state, int bpp, Area a) {
  const GrFrame& f = frame_in_mode(bpp);
  int x = a.w == f.width ? 0 : 10, y = a.h == f.height ? 0 : 10;
  uint8_t* row = f.data + y * f.pitch + x * bpp;
  size_t bytes = static_cast<size_t>(a.w) * bpp;
  // The library's memset, not a few stores the compiler makes of a known size.
  benchmark::DoNotOptimize(bytes);
  for (auto _ : state) {
    if (a.w == f.width) {
      std::memset(row, static_cast<int>(state.iterations() & 0x7F), bytes * a.h);
    } else {
      uint8_t* p = row;
      for (int i = 0; i < a.h; ++i, p += f.pitch) std::memset(p, static_cast<int>(state.iterations() & 0x7F), bytes);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes * a.h);
}

void fill_area(benchmark::State& state, int bpp, Area a, int op) {
  const GrFrame& f = frame_in_mode(bpp);
  int x = a.w == f.width ? 0 : 10, y = a.h == f.height ? 0 : 10;
  int color = bpp == 1 ? 0x5A : 0x2B5A;
  for (auto _ : state) {
    GrFilledBox(x, y, x + a.w - 1, y + a.h - 1, op | color);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * a.w * a.h * bpp);
}

void hline(benchmark::State& state, int bpp) {
  const GrFrame& f = frame_in_mode(bpp);
  for (auto _ : state) {
    GrHLine(0, f.width - 1, 7, 0x12);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * f.width * bpp);
}

void memset_row(benchmark::State& state, int bpp) {
  const GrFrame& f = frame_in_mode(bpp);
  size_t bytes = static_cast<size_t>(f.width) * bpp;
  benchmark::DoNotOptimize(bytes);
  for (auto _ : state) {
    std::memset(f.data + 7 * f.pitch, 0x12, bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * f.width * bpp);
}

// A glyph-like pattern: 14 rows, varied bytes.
constexpr uint8_t kGlyph[14] = {0x00, 0x18, 0x3C, 0x66, 0xC3, 0xC3, 0xFF, 0xFF, 0xC3, 0xC3, 0xC3, 0x81, 0x00, 0x00};
constexpr int kGlyphsPerRow = 78;  // a text line across the screen, so the cells move

void glyph(benchmark::State& state, int bg) {
  frame_in_mode(1);
  int i = 0;
  for (auto _ : state) {
    _GrDrawChar((i % kGlyphsPerRow) * 8, 20, 8, 14, kGlyph, 15, bg);
    ++i;
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 8 * 14);
}

void memset_cell(benchmark::State& state) {
  const GrFrame& f = frame_in_mode(1);
  int i = 0;
  size_t bytes = 8;
  benchmark::DoNotOptimize(bytes);
  for (auto _ : state) {
    uint8_t* p = f.data + 20 * f.pitch + (i % kGlyphsPerRow) * 8;
    for (int r = 0; r < 14; ++r, p += f.pitch) std::memset(p, 0x33, bytes);
    ++i;
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 8 * 14);
}

BENCHMARK_CAPTURE(memset_area, 8bit/100x100, 1, kSmall);
BENCHMARK_CAPTURE(fill_area, 8bit/100x100/replace, 1, kSmall, GrWRITE);
BENCHMARK_CAPTURE(fill_area, 8bit/100x100/xor, 1, kSmall, GrXOR);
BENCHMARK_CAPTURE(memset_area, 8bit/640x480, 1, kFull);
BENCHMARK_CAPTURE(fill_area, 8bit/640x480/replace, 1, kFull, GrWRITE);
BENCHMARK_CAPTURE(fill_area, 8bit/640x480/xor, 1, kFull, GrXOR);
BENCHMARK_CAPTURE(memset_area, 16bit/100x100, 2, kSmall);
BENCHMARK_CAPTURE(fill_area, 16bit/100x100/replace, 2, kSmall, GrWRITE);
BENCHMARK_CAPTURE(fill_area, 16bit/100x100/xor, 2, kSmall, GrXOR);
BENCHMARK_CAPTURE(memset_area, 16bit/640x480, 2, kFull);
BENCHMARK_CAPTURE(fill_area, 16bit/640x480/replace, 2, kFull, GrWRITE);
BENCHMARK_CAPTURE(fill_area, 16bit/640x480/xor, 2, kFull, GrXOR);
BENCHMARK_CAPTURE(memset_row, 8bit/640, 1);
BENCHMARK_CAPTURE(hline, 8bit/640, 1);
// The cell's 112 bytes in one run: a stricter yardstick than the cell's rows.
void memset_cell_bytes(benchmark::State& state) {
  const GrFrame& f = frame_in_mode(1);
  size_t bytes = 8 * 14;
  benchmark::DoNotOptimize(bytes);
  for (auto _ : state) {
    std::memset(f.data + 30 * f.pitch, 0x33, bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 8 * 14);
}

BENCHMARK(memset_cell)->Name("memset/8x14_cell_rows");
BENCHMARK(memset_cell_bytes)->Name("memset/8x14_cell_bytes_in_one_run");
BENCHMARK_CAPTURE(glyph, 8x14/opaque, 1);
BENCHMARK_CAPTURE(glyph, 8x14/transparent, ColorNone);

}  // namespace
