// The sdl driver's presentation straight into the window surface (SDL's dummy display),
// held pixel for pixel to a look-up a pixel: in every mode, unscaled and scaled, the
// whole first picture, then changes anywhere in a row (a row is converted from its
// first changed block on, as it is compared), a palette change, and the same frame again.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bevel/kit.h"
#include "kit/test_support.h"

namespace {

using namespace bevel::kit;

// The window the driver opened (the only one).
SDL_Window* driver_window() {
  for (Uint32 id = 1; id < 64; ++id) {
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  }
  return nullptr;
}

uint32_t frame_value(const GrFrame& f, int x, int y) {
  const uint8_t* p = f.data + size_t(y) * f.pitch + size_t(x) * f.bytes_per_pixel;
  if (f.bytes_per_pixel == 1) return *p;
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

void set_frame_value(const GrFrame& f, int x, int y, uint32_t v) {
  uint8_t* p = f.data + size_t(y) * f.pitch + size_t(x) * f.bytes_per_pixel;
  if (f.bytes_per_pixel == 1) {
    *p = static_cast<uint8_t>(v);
  } else {
    const auto w = static_cast<uint16_t>(v);
    std::memcpy(p, &w, 2);
  }
}

// Every frame pixel as a scale x scale block of the surface, each its colour mapped
// to the surface's format.
void expect_surface_shows_frame(int colors, int scale, const char* when) {
  SDL_Window* window = driver_window();
  ASSERT_NE(window, nullptr);
  SDL_Surface* s = SDL_GetWindowSurface(window);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->format->BytesPerPixel, 4);
  const GrFrame& f = *kit_frame();
  ASSERT_EQ(s->w, f.width * scale);
  for (int y = 0; y < f.height * scale; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch);
    for (int x = 0; x < f.width * scale; ++x) {
      const uint32_t v = frame_value(f, x / scale, y / scale);
      const Rgb c = colors == 32768 ? rgb_of_rgb555(v & 0x7FFF) : kit_palette()[v];
      ASSERT_EQ(row[x], SDL_MapRGB(s->format, c.r, c.g, c.b))
          << colors << " colours, scale " << scale << ", " << when << ": pixel " << x << ", " << y;
    }
  }
}

TEST(SdlSurface, ShowsEveryChangeOfTheFramePixelForPixel) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // the window surface, not a renderer
  // Rows of several compared blocks in every mode, the last one short.
  constexpr int kWidth = 600, kHeight = 12;
  std::mt19937 rng(4112);
  for (const int colors : {2, 16, 256, 32768}) {
    for (const int scale : {1, 2}) {
      DriverOptions options;
      options.name = "sdl";
      options.scale = scale;
      std::string error;
      const DriverEntry* sdl = find_driver("sdl");
      ASSERT_NE(sdl, nullptr);
      auto made = sdl->create(options, &error);
      ASSERT_TRUE(made) << error;
      Driver* driver = made.get();
      kit_use_driver(std::move(made));
      GrSetMode(6, kWidth, kHeight, colors);
      ASSERT_TRUE(GrInGraphicsMode());
      for (int i = 0; i < 256; ++i) GrSetColor(i, (i * 89) & 0xFF, 255 - i, (i * 37) & 0xFF);
      const GrFrame& f = *kit_frame();
      const uint32_t mask = colors == 32768 ? 0x7FFF : uint32_t(colors - 1);
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) set_frame_value(f, x, y, rng() & mask);
      driver->present();
      expect_surface_shows_frame(colors, scale, "first picture");

      // (row, pixel) changes: a row's first pixel, the last of a block and the first
      // of the next, a row's last pixel, two rows far apart, several in one row.
      const std::vector<std::vector<std::pair<int, int>>> changes = {
          {{0, 0}}, {{1, 127}, {1, 128}}, {{2, 255}, {3, 256}}, {{4, kWidth - 1}},
          {{5, 300}, {11, 10}}, {{6, 20}, {6, 400}, {6, 599}}, {{7, 511}, {8, 512}, {9, 513}}};
      for (const auto& change : changes) {
        for (const auto& [y, x] : change) set_frame_value(f, x, y, (frame_value(f, x, y) + 1 + rng() % 7) & mask);
        driver->present();
        const std::string when = "after a change at row " + std::to_string(change[0].first) + ", pixel " +
                                 std::to_string(change[0].second);
        expect_surface_shows_frame(colors, scale, when.c_str());
      }
      // A whole row rewritten, and every pixel of the frame.
      for (int x = 0; x < kWidth; ++x) set_frame_value(f, x, 10, rng() & mask);
      driver->present();
      expect_surface_shows_frame(colors, scale, "after a whole row");
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) set_frame_value(f, x, y, (frame_value(f, x, y) + 1) & mask);
      driver->present();
      expect_surface_shows_frame(colors, scale, "after every pixel");
      if (colors <= 256) {
        // Pixels already drawn show the palette's new colours.
        for (int i = 0; i < 256; ++i) GrSetColor(i, 255 - i, (i * 53) & 0xFF, i);
        driver->present();
        expect_surface_shows_frame(colors, scale, "after a palette change");
      }
      driver->present();
      expect_surface_shows_frame(colors, scale, "presented again");
      kit_use_driver(nullptr);
    }
  }
}

}  // namespace
