// The console driver's picture: placement, conversion, pointer.
#include "kit/drivers/console/console_picture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

#include "kit/drivers/common/frame_rgb.h"
#include "kit/drivers/common/palette_rows.h"

namespace bevel::kit {
namespace {

// Works out where a frame lands on a screen and writes its pixels there as 32-bit words, keeping
// no state between calls. place_frame fixes scale and origin in a Placement, which the mapping,
// converting, clearing and pointer functions then share; cursor_image takes its scale directly.
// convert_rows overwrites what lies on the frame's rows, so composite_pointer has to follow it,
// while clear_borders touches only pixels outside the frame. floor_div rounds down for negative
// positions too (-1 over 3 gives -1, not 0) and needs a positive divisor.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// XRGB8888 and ARGB8888 are little-endian formats (blue in the first byte): the
// 32-bit word that stores `v`'s bytes in that order on this machine.
constexpr uint32_t le_word(uint32_t v) {
  if constexpr (std::endian::native == std::endian::big) return __builtin_bswap32(v);
  return v;
}

// A row through the table on a big-endian machine, each value stored as its bytes.
template <typename Pixel>
void convert_row_as_bytes(uint32_t* out, const Pixel* in, int n, int scale, const uint32_t* table, uint32_t mask) {
  // The mask keeps the index inside the table: 0xFF for 256 entries, 0x7FFF for 32768, which drops
  // the unused top bit of a 16-bit pixel.
  for (int x = 0; x < n; ++x) {
    const uint32_t v = le_word(table[in[x] & mask]);
    for (int k = 0; k < scale; ++k) *out++ = v;
  }
}

// The frame columns [*first, *last) that show on the screen.
void visible_columns(const Placement& p, int* first, int* last) {
  *first = std::max(0, floor_div(-p.x + p.scale - 1, p.scale));
  *last = std::min(p.frame_w, floor_div(p.screen_w - p.x, p.scale));
}

// A row of the shared 0x00RRGGBB conversion, each pixel stored as its bytes.
void copy_row(uint32_t* out, const uint32_t* in, int first, int last, int scale) {
  if constexpr (std::endian::native == std::endian::little) {
    // `out` is where frame column 0 would land, which lies before the row's start when the frame
    // is wider than the screen; only columns from `first` on are touched.
    if (scale == 1) {
      std::memcpy(out + first, in + first, size_t(last - first) * 4);
      return;
    }
  }
  for (int x = first; x < last; ++x) std::fill(out + x * scale, out + (x + 1) * scale, le_word(in[x]));
}

}  // namespace

Placement place_frame(int frame_w, int frame_h, int screen_w, int screen_h) {
  Placement p;
  p.frame_w = frame_w, p.frame_h = frame_h;
  p.screen_w = screen_w, p.screen_h = screen_h;
  // 320x200 on 1920x1080 gives min(6, 5) = 5, so the frame takes 1600x1000 at (160, 40). An empty
  // frame keeps scale 1, which avoids dividing by zero.
  if (frame_w > 0 && frame_h > 0) p.scale = std::max(1, std::min(screen_w / frame_w, screen_h / frame_h));
  p.x = (screen_w - frame_w * p.scale) / 2;
  p.y = (screen_h - frame_h * p.scale) / 2;
  return p;
}

// Rounding down matters just left of or above the frame: with x = 160 and scale 5, screen column
// 159 is frame column -1, where plain division would give 0.
void screen_to_frame(const Placement& p, int sx, int sy, int* fx, int* fy) {
  *fx = floor_div(sx - p.x, p.scale);
  *fy = floor_div(sy - p.y, p.scale);
}

void absolute_to_frame(const Placement& p, double sx, double sy, int* fx, int* fy) {
  // Whole screen pixels first: a value between two pixels belongs to the one it is in.
  const double limit = 1 << 30;
  // The limit keeps the conversion to int in range and leaves room for subtracting the origin.
  // Below, max(0, ...) keeps the clamp's bounds in order for an empty frame, which yields 0.
  screen_to_frame(p, int(std::floor(std::clamp(sx, -limit, limit))), int(std::floor(std::clamp(sy, -limit, limit))),
                  fx, fy);
  *fx = std::clamp(*fx, 0, std::max(0, p.frame_w - 1));
  *fy = std::clamp(*fy, 0, std::max(0, p.frame_h - 1));
}

void convert_rows(const Target& t, const GrFrame& frame, const Placement& p, const PixelTable& pixels, int first,
                  int count) {
  int x0 = 0, x1 = 0;
  // A 1000-pixel frame on a 640-pixel screen has x = -180 and shows columns [180, 820). A scaled
  // column cut by the screen's edge is left out whole, so no row is written past screen_w; the
  // target must be at least that wide.
  visible_columns(p, &x0, &x1);
  if (x0 >= x1) return;
  const int last = std::min(frame.height, first + count);
  // Several pixels a step, unscaled.
  const auto [small, indexed] = make_byte_palettes(
      pixels.table, pixels.colors, pixels.rgb == nullptr && pixels.bytes_per_pixel == 1 && p.scale == 1);
  uint32_t table[256];  // a copy of its own: see convert_indexed_row
  // Copied even when pixels.rgb supplies the rows, so the table must hold 256 entries whenever
  // bytes_per_pixel is 1.
  if (pixels.bytes_per_pixel == 1) std::memcpy(table, pixels.table, sizeof table);
  for (int y = std::max(0, first); y < last; ++y) {
    const uint8_t* in = frame.data + size_t(y) * frame.pitch;
    for (int k = 0; k < p.scale; ++k) {
      // Rows are tested one screen row at a time, so a scaled frame row cut by the top or bottom
      // edge still shows in part.
      const int sy = p.y + y * p.scale + k;
      if (sy < 0 || sy >= t.height) continue;
      // Only the visible columns [x0, x1) are written, from the screen pixel of x0 on.
      uint32_t* out = t.row(sy) + (p.x + x0 * p.scale);
      if (pixels.rgb != nullptr) {
        // copy_row adds the column offset itself, so it gets the position of frame column 0 rather
        // than `out`.
        copy_row(t.row(sy) + p.x, pixels.rgb->row(y), x0, x1, p.scale);
      } else if constexpr (std::endian::native == std::endian::big) {
        // The table holds the formats' values: each is stored as its bytes.
        if (pixels.bytes_per_pixel == 1) {
          convert_row_as_bytes(out, in + x0, x1 - x0, p.scale, pixels.table, 0xFFu);
        } else {
          convert_row_as_bytes(out, reinterpret_cast<const uint16_t*>(in) + x0, x1 - x0, p.scale, pixels.table,
                               0x7FFFu);
        }
      } else if (small) {
        convert_small_row(out, in + x0, x1 - x0, *small);
      } else if (indexed) {
        convert_indexed_row(out, in + x0, x1 - x0, *indexed);
      } else if (pixels.bytes_per_pixel == 1) {
        convert_indexed_row_scaled(out, in + x0, x1 - x0, table, p.scale);
      } else if (pixels.layout != nullptr && p.scale == 1) {
        // `in` counts bytes, hence 2 * x0; the table branch below casts to 16-bit pixels first and
        // adds x0 alone.
        convert_rgb555_row(out, in + 2 * x0, x1 - x0, *pixels.layout);
      } else {
        convert_direct_row_scaled(out, reinterpret_cast<const uint16_t*>(in) + x0, x1 - x0, pixels.table, p.scale);
      }
    }
  }
}

void clear_borders(const Target& t, const Placement& p) {
  const int left = std::clamp(p.x, 0, t.width);
  // The lower bound `left` keeps the right-hand fill from starting before the left one ends. For a
  // frame wider than the screen, left is 0 and right is the target's width, so neither side is
  // painted.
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

// Both ends are clamped to the frame: at y = -3 the range starts at 0 and is three rows shorter
// than the arrow, and at or below the frame's bottom the count is 0.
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
      // The leftmost column is the highest of the shape's `width` bits, and the last column is bit
      // 0.
      const uint16_t bit = uint16_t(1u << (PointerShape::width - 1 - col));
      uint32_t v;
      // Fill wins where both masks have the bit; where neither has it, the frame's pixel stays as
      // it is.
      if (shape.fill[row] & bit) {
        v = le_word(fill);
      } else if (shape.outline[row] & bit) {
        v = le_word(outline);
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
  // Tested before anything is written, so a refused image is left untouched. `image` must hold
  // side * side words.
  if (PointerShape::width * scale > side || PointerShape::height * scale > side) return false;
  std::memset(image, 0, size_t(side) * side * 4);
  for (int y = 0; y < PointerShape::height * scale; ++y) {
    for (int x = 0; x < PointerShape::width * scale; ++x) {
      const uint16_t bit = uint16_t(1u << (PointerShape::width - 1 - x / scale));
      uint32_t& out = image[size_t(y) * side + x];
      if (shape.fill[y / scale] & bit) {
        // The colours come without alpha, so it is set to opaque here; pixels left at zero by the
        // memset stay transparent.
        out = le_word(0xFF000000u | fill);
      } else if (shape.outline[y / scale] & bit) {
        out = le_word(0xFF000000u | outline);
      }
    }
  }
  return true;
}

}  // namespace bevel::kit
