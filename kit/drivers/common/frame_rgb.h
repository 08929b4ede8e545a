// The frame of an indexed mode as 0x00RRGGBB pixels, kept up to date one changed span
// at a time: converted once for every driver that shows those pixels (a display and
// its mirror). Also the list of what changed at the latest take.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kit/driver/driver.h"
#include "kit/drivers/common/palette_rows.h"

namespace bevel::kit {

// Columns [x0, x1) of row y.
struct RowSpan {
  int y, x0, x1;
};

class FrameRgb {
 public:
  // Brings the pixels up to `frame` (1 byte a pixel) through `palette`: every pixel
  // after a palette change or a new size, else the span of each row from its first
  // changed pixel to its last. changed() then lists what was converted.
  void take(const GrFrame& frame, const Rgb* palette) {
    changed_.clear();
    width_ = frame.width;
    const size_t pixels = size_t(frame.width) * frame.height;
    bool whole = shown_.size() != pixels;
    if (whole) {
      shown_.assign(pixels, 0);
      rgb_.assign(pixels, 0);
    }
    for (int i = 0; i < 256; ++i) {
      const Rgb& c = palette[i];
      const uint32_t v = uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
      whole = whole || v != table_[i];
      table_[i] = v;
    }
    uint32_t table[256];  // a copy of its own: see convert_indexed_row
    std::memcpy(table, table_.data(), sizeof table);
    for (int y = 0; y < frame.height; ++y) {
      const uint8_t* in = frame.data + size_t(y) * frame.pitch;
      uint8_t* copy = shown_.data() + size_t(y) * width_;
      int x0 = 0, x1 = width_;
      if (!whole) {
        if (std::memcmp(in, copy, size_t(width_)) == 0) continue;
        while (in[x0] == copy[x0]) ++x0;
        while (in[x1 - 1] == copy[x1 - 1]) --x1;
      }
      std::memcpy(copy + x0, in + x0, size_t(x1 - x0));
      convert_indexed_row(rgb_.data() + size_t(y) * width_ + x0, in + x0, x1 - x0, table);
      changed_.push_back({y, x0, x1});
    }
  }

  // Forgets what was taken: the next take converts every pixel.
  void clear() { shown_.clear(); }

  const std::vector<RowSpan>& changed() const { return changed_; }
  const uint32_t* row(int y) const { return rgb_.data() + size_t(y) * width_; }
  int width() const { return width_; }

 private:
  std::vector<uint8_t> shown_;  // the frame as last taken, rows packed
  std::vector<uint32_t> rgb_;
  std::array<uint32_t, 256> table_{};
  std::vector<RowSpan> changed_;
  int width_ = 0;
};

}  // namespace bevel::kit
