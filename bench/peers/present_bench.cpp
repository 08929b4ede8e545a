// Presenting a 640 x 480 x 256 frame: the sdl driver on a window of SDL's dummy
// video driver, both ways it presents (straight into the window surface; into a
// streaming texture that SDL's renderer then copies to the window), against SDL's own
// conversion of the same indexed frame to ARGB8888.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/peers/cases.h"
#include "bench/peers/frames.h"
#include "kit/test_support.h"
#include "bevel/kit.h"
#include "kit/drivers/common/palette_rows.h"

namespace bevel::bench {
namespace {

constexpr double kPixels = double(kWidth) * kHeight;

// A frame with something in every row, as a program's screen has.
void paint_test_frame(uint8_t* pixels, int pitch) {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) pixels[y * pitch + x] = static_cast<uint8_t>((x / 8 + y / 14 * 7) & 0xFF);
  }
}

kit::Driver* presenter = nullptr;

bool presenter_ready(SdlPath path) {
  presenter = use_sdl_screen(path);
  if (presenter == nullptr) {
    std::fprintf(stderr, "bevel-bench-peers: the sdl driver cannot open a window: %s\n", SDL_GetError());
    return false;
  }
  const GrFrame* f = kit::kit_frame();
  paint_test_frame(f->data, f->pitch);
  for (int i = 0; i < 256; ++i) GrAllocColor(i, 255 - i, (i * 37) & 0xFF);
  presenter->present();
  return true;
}

// Touching the last pixel of every row makes the driver compare, copy and convert
// the whole frame: the most a presentation ever does.
void present_changed_frame() {
  const GrFrame* f = kit::kit_frame();
  for (int y = 0; y < f->height; ++y) f->data[y * f->pitch + f->width - 1] ^= 1;
  presenter->present();
}

// The driver's conversion alone, as into a window surface, over the same frame into a
// buffer of the surface's shape: what presenting costs besides finding the changed rows.
struct Converted {
  std::vector<uint8_t> frame = std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight);
  std::vector<uint32_t> pixels = std::vector<uint32_t>(static_cast<size_t>(kWidth) * kHeight);
  uint32_t table[256];
  Converted() {
    paint_test_frame(frame.data(), kWidth);
    for (int i = 0; i < 256; ++i) table[i] = uint32_t(i) << 16 | uint32_t(255 - i) << 8 | ((i * 37) & 0xFF);
  }
};

Converted& converted() {
  static Converted c;
  return c;
}

void convert_frame() {
  Converted& c = converted();
  uint32_t table[256];  // the driver's own copy, as in the driver
  std::memcpy(table, c.table, sizeof table);
  for (int y = 0; y < kHeight; ++y) {
    kit::convert_indexed_row_streamed(c.pixels.data() + static_cast<size_t>(y) * kWidth, c.frame.data() + y * kWidth,
                                      kWidth, table);
  }
  kit::finish_streamed_rows();
}

struct SdlFrames {
  SDL_Surface* indexed = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 8, SDL_PIXELFORMAT_INDEX8);
  SDL_Surface* argb = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_PixelFormat* format = SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888);
  ~SdlFrames() {
    SDL_FreeFormat(format);
    SDL_FreeSurface(argb);
    SDL_FreeSurface(indexed);
  }
};

SdlFrames& sdl_frames() {
  static SdlFrames f;
  return f;
}

bool sdl_frames_ready() {
  SdlFrames& f = sdl_frames();
  if (f.indexed == nullptr || f.argb == nullptr || f.format == nullptr) {
    std::fprintf(stderr, "bevel-bench-peers: cannot make the SDL surfaces: %s\n", SDL_GetError());
    return false;
  }
  SDL_Color colors[256];
  for (int i = 0; i < 256; ++i) colors[i] = {uint8_t(i), uint8_t(255 - i), uint8_t((i * 37) & 0xFF), 255};
  SDL_SetPaletteColors(f.indexed->format->palette, colors, 0, 256);
  paint_test_frame(static_cast<uint8_t*>(f.indexed->pixels), f.indexed->pitch);
  return true;
}

// SDL_ConvertPixels refuses indexed sources, so the conversion is a surface's.
void sdl_convert() { SDL_FreeSurface(SDL_ConvertSurface(sdl_frames().indexed, sdl_frames().format, 0)); }

void sdl_blit() { SDL_BlitSurface(sdl_frames().indexed, nullptr, sdl_frames().argb, nullptr); }

}  // namespace

std::vector<Case> present_cases() {
  const std::string group = "present 640x480x256";
  return {
      {group, "bevel sdl driver, every row changed", kPixels, "px", [] { return presenter_ready(SdlPath::surface); },
       present_changed_frame},
      {group, "bevel sdl driver, frame unchanged", kPixels, "px", [] { return presenter_ready(SdlPath::surface); },
       [] { presenter->present(); }},
      {group, "bevel sdl driver through a texture, every row changed", kPixels, "px",
       [] { return presenter_ready(SdlPath::texture); }, present_changed_frame},
      {group, "bevel palette conversion alone", kPixels, "px", [] { converted(); return true; }, convert_frame},
      {group, "SDL_ConvertSurface", kPixels, "px", sdl_frames_ready, sdl_convert},
      {group, "SDL_BlitSurface 8 to 32-bit", kPixels, "px", sdl_frames_ready, sdl_blit},
  };
}

}  // namespace bevel::bench
