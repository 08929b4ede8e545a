// The console driver's picture: where the frame lands on the screen, and the frame
// converted through the palette straight into a 32-bit scan-out buffer (XRGB8888),
// integer-scaled and centred, with the pointer laid on top where the device has no
// cursor plane. Pure memory work: no device, so it is tested without one.
#pragma once

#include <cstdint>

#include "kit/driver/driver.h"

namespace bevel::kit {

// Where the frame shows on a screen of screen_w x screen_h pixels: scaled by the
// largest whole factor that fits (never below 1), centred. A frame larger than the
// screen is centred too, its edges cut off (x or y negative).
struct Placement {
  int scale = 1;
  int x = 0, y = 0;  // screen position of the frame's top-left pixel
  int frame_w = 0, frame_h = 0;
  int screen_w = 0, screen_h = 0;
};
Placement place_frame(int frame_w, int frame_h, int screen_w, int screen_h);

// A screen pixel as the frame pixel under it; positions off the frame give pixels
// past its edges (the kit clamps them).
void screen_to_frame(const Placement& p, int sx, int sy, int* fx, int* fy);

// An absolute device's position, already scaled from the device's axis range to the
// screen (sx in [0, screen_w)), as the frame pixel under it. Positions on the black
// around the frame go to its nearest edge: a tablet covers the whole screen.
void absolute_to_frame(const Placement& p, double sx, double sy, int* fx, int* fy);

// A mapped scan-out buffer: XRGB8888 pixels, `pitch` bytes a row.
struct Target {
  uint8_t* pixels = nullptr;
  int pitch = 0;
  int width = 0, height = 0;
  uint32_t* row(int y) const { return reinterpret_cast<uint32_t*>(pixels + size_t(y) * pitch); }
};

class FrameRgb;

// How frame pixels become XRGB8888: 256 entries for palette frames, 32768 for RGB555;
// or, where the kit has converted the frame already (for this driver and its mirror),
// the converted rows, copied as they are.
struct Rgb555Layout;

struct PixelTable {
  const uint32_t* table = nullptr;
  int bytes_per_pixel = 1;
  const FrameRgb* rgb = nullptr;
  int colors = 256;  // the mode's: frames of 2 or 16 colours go several pixels a look-up
  // RGB555 frames: how the table packs, where arithmetic paints the same (null: the table).
  const Rgb555Layout* layout = nullptr;
};

// Converts frame rows [first, first + count) into the target, each frame pixel a
// scale x scale block at the placement; parts off the screen are skipped.
void convert_rows(const Target& target, const GrFrame& frame, const Placement& p, const PixelTable& pixels,
                  int first, int count);

// Paints the target black outside the frame's rectangle.
void clear_borders(const Target& target, const Placement& p);

// The frame rows the pointer at frame row `y` covers: [*first, *first + *count).
void pointer_rows(const Placement& p, int y, int* first, int* count);

// Lays the arrow with its hot spot on frame pixel (x, y) over the target, scaled like
// the frame and cut at the frame's edges. `fill` and `outline` are XRGB8888.
void composite_pointer(const Target& target, const Placement& p, const PointerShape& shape, int x, int y,
                       uint32_t fill, uint32_t outline);

// The arrow as an ARGB8888 image for a cursor plane of side x side pixels (transparent
// around it), scaled by `scale`. false when the scaled arrow does not fit.
bool cursor_image(uint32_t* image, int side, const PointerShape& shape, int scale, uint32_t fill,
                  uint32_t outline);

}  // namespace bevel::kit
