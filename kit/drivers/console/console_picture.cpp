// The console driver's picture: placement, conversion, pointer.
#include "kit/drivers/console/console_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "kit/drivers/common/palette_rows.h"

namespace bevel::kit {
namespace {

int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The frame columns [*first, *last) that show on the screen.
void visible_columns(const Placement& p, int* first, int* last) {
  *first = std::max(0, floor_div(-p.x + p.scale - 1, p.scale));
  *last = std::min(p.frame_w, floor_div(p.screen_w - p.x, p.scale));
}

template <typename Pixel>
void convert_row(uint32_t* out, const Pixel* in, int first, int last, int scale, const uint32_t* table,
                 uint32_t mask) {
  if (scale == 1) {
    for (int x = first; x < last; ++x) out[x] = table[in[x] & mask];
    return;
  }
  for (int x = first; x < last; ++x) {
    const uint32_t v = table[in[x] & mask];
    uint32_t* o = out + x * scale;
    for (int k = 0; k < scale; ++k) o[k] = v;
  }
}

}  // namespace

Placement place_frame(int frame_w, int frame_h, int screen_w, int screen_h) {
  Placement p;
  p.frame_w = frame_w, p.frame_h = frame_h;
  p.screen_w = screen_w, p.screen_h = screen_h;
  if (frame_w > 0 && frame_h > 0) p.scale = std::max(1, std::min(screen_w / frame_w, screen_h / frame_h));
  p.x = (screen_w - frame_w * p.scale) / 2;
  p.y = (screen_h - frame_h * p.scale) / 2;
  return p;
}

void screen_to_frame(const Placement& p, int sx, int sy, int* fx, int* fy) {
  *fx = floor_div(sx - p.x, p.scale);
  *fy = floor_div(sy - p.y, p.scale);
}

void absolute_to_frame(const Placement& p, double sx, double sy, int* fx, int* fy) {
  // Whole screen pixels first: a value between two pixels belongs to the one it is in.
  const double limit = 1 << 30;
  screen_to_frame(p, int(std::floor(std::clamp(sx, -limit, limit))), int(std::floor(std::clamp(sy, -limit, limit))),
                  fx, fy);
  *fx = std::clamp(*fx, 0, std::max(0, p.frame_w - 1));
  *fy = std::clamp(*fy, 0, std::max(0, p.frame_h - 1));
}

void convert_rows(const Target& t, const GrFrame& frame, const Placement& p, const PixelTable& pixels, int first,
                  int count) {
  int x0 = 0, x1 = 0;
  visible_columns(p, &x0, &x1);
  if (x0 >= x1) return;
  const int last = std::min(frame.height, first + count);
  std::unique_ptr<SmallPalette> small;
  if (pixels.bytes_per_pixel == 1 && p.scale == 1 && pixels.colors <= 16) {
    small = std::make_unique<SmallPalette>();
    make_small_palette(small.get(), pixels.table, pixels.colors);
  }
  for (int y = std::max(0, first); y < last; ++y) {
    const uint8_t* in = frame.data + size_t(y) * frame.pitch;
    for (int k = 0; k < p.scale; ++k) {
      const int sy = p.y + y * p.scale + k;
      if (sy < 0 || sy >= t.height) continue;
      // The row pointer is moved to the frame's origin; only visible columns are written.
      uint32_t* out = t.row(sy) + p.x;
      if (small) {
        convert_small_row(out + x0, in + x0, x1 - x0, *small);
      } else if (pixels.bytes_per_pixel == 1) {
        convert_row(out, in, x0, x1, p.scale, pixels.table, 0xFF);
      } else {
        convert_row(out, reinterpret_cast<const uint16_t*>(in), x0, x1, p.scale, pixels.table, 0x7FFF);
      }
    }
  }
}

void clear_borders(const Target& t, const Placement& p) {
  const int left = std::clamp(p.x, 0, t.width);
  const int right = std::clamp(p.x + p.frame_w * p.scale, left, t.width);
  const int top = std::clamp(p.y, 0, t.height);
  const int bottom = std::clamp(p.y + p.frame_h * p.scale, top, t.height);
  for (int y = 0; y < t.height; ++y) {
    uint32_t* row = t.row(y);
    if (y < top || y >= bottom) {
      std::fill(row, row + t.width, 0u);
    } else {
      std::fill(row, row + left, 0u);
      std::fill(row + right, row + t.width, 0u);
    }
  }
}

void pointer_rows(const Placement& p, int y, int* first, int* count) {
  *first = std::clamp(y, 0, p.frame_h);
  *count = std::clamp(y + PointerShape::height, 0, p.frame_h) - *first;
}

void composite_pointer(const Target& t, const Placement& p, const PointerShape& shape, int x, int y, uint32_t fill,
                       uint32_t outline) {
  int x0 = 0, x1 = 0;
  visible_columns(p, &x0, &x1);
  for (int row = 0; row < PointerShape::height; ++row) {
    const int fy = y + row;
    if (fy < 0 || fy >= p.frame_h) continue;
    for (int col = 0; col < PointerShape::width; ++col) {
      const int fx = x + col;
      if (fx < x0 || fx >= x1) continue;
      const uint16_t bit = uint16_t(1u << (PointerShape::width - 1 - col));
      uint32_t v;
      if (shape.fill[row] & bit) {
        v = fill;
      } else if (shape.outline[row] & bit) {
        v = outline;
      } else {
        continue;
      }
      for (int k = 0; k < p.scale; ++k) {
        const int sy = p.y + fy * p.scale + k;
        if (sy < 0 || sy >= t.height) continue;
        uint32_t* out = t.row(sy) + p.x + fx * p.scale;
        for (int j = 0; j < p.scale; ++j) out[j] = v;
      }
    }
  }
}

bool cursor_image(uint32_t* image, int side, const PointerShape& shape, int scale, uint32_t fill, uint32_t outline) {
  if (PointerShape::width * scale > side || PointerShape::height * scale > side) return false;
  std::memset(image, 0, size_t(side) * side * 4);
  for (int y = 0; y < PointerShape::height * scale; ++y) {
    for (int x = 0; x < PointerShape::width * scale; ++x) {
      const uint16_t bit = uint16_t(1u << (PointerShape::width - 1 - x / scale));
      uint32_t& out = image[size_t(y) * side + x];
      if (shape.fill[y / scale] & bit) {
        out = 0xFF000000u | fill;
      } else if (shape.outline[y / scale] & bit) {
        out = 0xFF000000u | outline;
      }
    }
  }
  return true;
}

}  // namespace bevel::kit
