// The picture a display shows: the frame through the palette, the pointer on top.
#include <cstring>

#include "kit/screen.h"

namespace bevel::kit {
namespace {

uint32_t rgb_of(const Rgb& c) { return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b; }

// Widens each 5-bit channel to 8 bits by repeating its top three bits at the bottom, so 0 stays 0
// and 31 becomes 248 | 7 = 255; a plain shift would stop at 248.
uint32_t expand555(uint32_t v) {
  auto e = [](uint32_t c) { return c << 3 | c >> 2; };
  return e(v >> 10 & 31) << 16 | e(v >> 5 & 31) << 8 | e(v & 31);
}

// A pointer colour as the display shows it; a colour number naming nothing (-1
// from a failed lookup) shows as its low bits.
uint32_t pointer_rgb(int color) {
  const Screen& s = screen();
  uint32_t v = static_cast<uint32_t>(color) & s.pixel_mask;
  return s.colors == 32768 ? expand555(v) : rgb_of(s.palette.rgb[v]);
}

void draw_pointer(uint32_t* out, int out_pitch) {
  const GrFrame& f = screen().frame;
  MouseCursorState c = MouseGetCursorState();
  if (!c.shown) return;
  const PointerShape& shape = kit_pointer_shape();
  const uint32_t fill = pointer_rgb(c.fg), outline = pointer_rgb(c.bg);
  for (int y = 0; y < PointerShape::height; ++y) {
    // The position may lie partly outside the frame, so each row and column is clipped before
    // anything is written to out.
    int fy = c.y + y;
    if (fy < 0 || fy >= f.height) continue;
    for (int x = 0; x < PointerShape::width; ++x) {
      int fx = c.x + x;
      if (fx < 0 || fx >= f.width) continue;
      // The leftmost column is the highest of the shape's width bits.
      uint16_t bit = static_cast<uint16_t>(1u << (PointerShape::width - 1 - x));
      if (shape.fill[y] & bit) out[static_cast<size_t>(fy) * out_pitch + fx] = fill;
      // Written after the fill, so the outline wins where both bits are set.
      if (shape.outline[y] & bit) out[static_cast<size_t>(fy) * out_pitch + fx] = outline;
    }
  }
}

}  // namespace

// out_pitch counts 32-bit pixels, whereas the frame's pitch counts bytes. In text mode out is left
// untouched.
void kit_compose_rgb(uint32_t* out, int out_pitch, bool with_pointer) {
  const Screen& s = screen();
  if (!s.graphics || out == nullptr) return;
  const GrFrame& f = s.frame;
  // All 256 entries are filled, so no pixel byte can index past the table.
  uint32_t lut[256];
  for (int i = 0; i < 256; ++i) lut[i] = rgb_of(s.palette.rgb[i]);
  for (int y = 0; y < f.height; ++y) {
    const uint8_t* src = f.data + static_cast<size_t>(y) * f.pitch;
    uint32_t* dst = out + static_cast<size_t>(y) * out_pitch;
    if (f.bytes_per_pixel == 1) {
      for (int x = 0; x < f.width; ++x) dst[x] = lut[src[x]];
    } else {
      for (int x = 0; x < f.width; ++x) {
        uint16_t v;
        std::memcpy(&v, src + 2 * x, 2);
        dst[x] = expand555(v);
      }
    }
  }
  // Drawn last, or the frame's pixels would cover it.
  if (with_pointer) draw_pointer(out, out_pitch);
}

}  // namespace bevel::kit
