// bevel-bench-toolkit_bench: how cost grows with the screen. The same four cases at
// 640 x 480, 1920 x 1080 and 3840 x 2160, in 8-bit and 16-bit frames:
//   fill     GrFilledBox of the whole screen
//   window   Window::fdraw of a window laid out for the screen (it clears the screen)
//   region   GrDumpTextRegion of a quarter of the screen, every cell changed
//   present  the sdl driver's whole presentation of a fully changed frame (SDL's dummy
//            video driver: no window system in the way)
// Each reports pixels/s of the screen (the region its own pixels); scripts/bench
// prints the time per pixel at each size and the ratio between sizes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bevel/kit.h"
#include "bevel/detail/text.h"
#include "bevel/window.h"
#include "kit/test_support.h"

namespace {

// Before the toolkit's global colour table enters graphics mode: no window.
struct MemoryDriverFirst {
  MemoryDriverFirst() {
    setenv("BEVEL_DRIVER", "memory", 1);
    setenv("BEVELFONT", BEVEL_BENCH_DATA_DIR, 1);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
  }
};
__attribute__((init_priority(101))) MemoryDriverFirst memory_driver_first;

struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{640, 480}, {1920, 1080}, {3840, 2160}};

// A graphics mode of the size, with the widgets' cached screen size to match.
void enter(Size s, int colors) {
  if (!GrInGraphicsMode() || GrScreenX() != s.w || GrScreenY() != s.h || GrNumColors() != colors)
    GrSetMode(6, s.w, s.h, colors);
  Graphic::MaxX = GrMaxX();
  Graphic::MaxY = GrMaxY();
  Graphic::MaxC = GrNumColors();
}

Size size_of(const benchmark::State& state) { return kSizes[state.range(0)]; }
int colors_of(const benchmark::State& state) { return state.range(1) == 8 ? 256 : 32768; }

void per_pixel(benchmark::State& state, int64_t pixels) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * pixels);
}

void BM_Fill(benchmark::State& state) {
  const Size s = size_of(state);
  enter(s, colors_of(state));
  int color = 1;
  for (auto _ : state) {
    GrFilledBox(0, 0, s.w - 1, s.h - 1, color++ & 0xFF);
    benchmark::ClobberMemory();
  }
  per_pixel(state, int64_t{s.w} * s.h);
}

void BM_WindowRedraw(benchmark::State& state) {
  const Size s = size_of(state);
  enter(s, colors_of(state));
  Window window("Scale");
  for (auto _ : state) {
    window.fdraw();
    benchmark::ClobberMemory();
  }
  per_pixel(state, int64_t{s.w} * s.h);
}

void BM_RegionQuarter(benchmark::State& state) {
  const Size s = size_of(state);
  enter(s, colors_of(state));
  const Font* font = _GrGetDefaultFont();
  const int cols = s.w / 2 / font->width, rows = s.h / 2 / font->height;
  const size_t cells = static_cast<size_t>(cols) * rows;
  std::vector<char> pages[2] = {std::vector<char>(cells), std::vector<char>(cells)};
  for (size_t i = 0; i < cells; ++i) pages[0][i] = static_cast<char>('A' + i % 26), pages[1][i] = static_cast<char>('a' + i % 26);
  std::vector<char> backup(cells, 0);
  TextRegion region{nullptr, pages[0].data(), backup.data(), 0, 0, cols, rows, cols, 15, 1, GR_BYTE_TEXT,
                    nullptr, nullptr};
  int next = 0;
  for (auto _ : state) {
    region.buffer = pages[next].data();
    next ^= 1;
    GrDumpTextRegion(&region);
    benchmark::ClobberMemory();
  }
  per_pixel(state, static_cast<int64_t>(cells) * font->width * font->height);
}

// The sdl driver in place of the memory driver for the case; null when it cannot open.
bevel::kit::Driver* sdl_driver_of(Size s, int colors) {
  bevel::kit::DriverOptions options;
  options.name = "sdl";
  std::string error;
  const bevel::kit::DriverEntry* sdl = bevel::kit::find_driver("sdl");
  auto driver = sdl != nullptr ? sdl->create(options, &error) : nullptr;
  if (driver == nullptr) return nullptr;
  bevel::kit::Driver* raw = driver.get();
  bevel::kit::kit_use_driver(std::move(driver));
  GrSetMode(6, s.w, s.h, colors);
  return GrInGraphicsMode() ? raw : nullptr;
}

void BM_Present(benchmark::State& state) {
  const Size s = size_of(state);
  bevel::kit::Driver* driver = sdl_driver_of(s, colors_of(state));
  if (driver == nullptr) {
    state.SkipWithError("the sdl driver cannot open");
    return;
  }
  int color = 1;
  for (auto _ : state) {
    state.PauseTiming();
    GrFilledBox(0, 0, s.w - 1, s.h - 1, color++ & 0xFF);  // every row changed
    state.ResumeTiming();
    driver->present();
  }
  per_pixel(state, int64_t{s.w} * s.h);
  bevel::kit::kit_use_driver(nullptr);  // back to the memory driver for the other cases
}

void sizes_and_depths(benchmark::internal::Benchmark* b) {
  for (int depth : {8, 16})
    for (int i = 0; i < 3; ++i) b->Args({i, depth});
  b->ArgNames({"size", "bits"});
}

BENCHMARK(BM_Fill)->Apply(sizes_and_depths);
BENCHMARK(BM_WindowRedraw)->Apply(sizes_and_depths);
BENCHMARK(BM_RegionQuarter)->Apply(sizes_and_depths);
BENCHMARK(BM_Present)->Apply(sizes_and_depths);

}  // namespace
