// The screens the cases draw on: the kit's own (memory driver, or the sdl driver on
// a window nobody sees), and plain buffers of the same shape for the peers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bevel::kit {
class Driver;
}

namespace bevel::bench {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The kit in `mode` (6: 640x480x256, 9: 640x480x32768) on the memory driver.
bool use_memory_screen(int mode);
// The kit in a mode of any size and colour count on the memory driver.
bool use_memory_screen(int width, int height, int colors);
// How the sdl driver presents: straight into the window surface (where there is no
// GPU, as on SDL's dummy display) or through a streaming texture and a renderer.
enum class SdlPath { surface, texture };
// The kit in 640x480x256 (or the shape given) on the sdl driver presenting the `path`
// way; null when SDL cannot open a window. A driver of the other way is closed first.
kit::Driver* use_sdl_screen(SdlPath path, int width = kWidth, int height = kHeight, int colors = 256);

// A 640 x 480 frame of `bytes_per_pixel` bytes a pixel, aligned like the kit's.
struct PlainFrame {
  explicit PlainFrame(int bytes_per_pixel)
      : pitch(kWidth * bytes_per_pixel), words(static_cast<size_t>(pitch) * kHeight / 8) {}
  uint8_t* data() { return reinterpret_cast<uint8_t*>(words.data()); }
  uint8_t* at(int x, int y, int bytes_per_pixel) {
    return data() + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * bytes_per_pixel;
  }
  int pitch;
  std::vector<uint64_t> words;
};

}  // namespace bevel::bench
