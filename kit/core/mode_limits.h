// What a graphics mode may be: the sizes and colour counts the kit can make a frame for.
#pragma once

namespace bevel::kit {

constexpr int kMaxModeSide = 8192;  // pixels a side

constexpr bool valid_mode_colors(int colors) {
  return colors == 2 || colors == 16 || colors == 256 || colors == 32768;
}

constexpr bool valid_mode_side(int pixels) { return pixels >= 1 && pixels <= kMaxModeSide; }

}  // namespace bevel::kit
