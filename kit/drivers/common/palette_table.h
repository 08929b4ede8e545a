// The frame's pixel values as a display's 32-bit pixels, for the drivers that convert
// the frame at every presentation (sdl, console, web): the 256 palette cells, kept up
// to date with the kit's palette, and in the 32768-colour mode every RGB555 value.
// Each driver packs a colour its own way: `pack` is a callable that makes a display
// pixel of an Rgb.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "kit/driver/driver.h"
#include "kit/drivers/common/palette_rows.h"
#include "kit/drivers/common/shown_frame.h"

namespace bevel::kit {

// The colour a colour number shows now (the pointer's colours), through the palette
// or, in the 32768-colour mode, as RGB555. A number that names no colour (a failed
// colour lookup passes -1 along) shows what its low bits show.
inline Rgb colour_of_number(int color, bool rgb555) {
  const auto v = uint32_t(color) & uint32_t(GrNumColors() - 1);
  return rgb555 ? rgb_of_rgb555(v & 0x7FFF) : kit_palette()[v & 0xFF];
}

class PaletteTable {
 public:
  // For a new mode: the RGB555 table when its frame has 2 bytes a pixel (none for 1),
  // and every palette cell made again at the next take().
  template <class Pack>
  void start(int bytes_per_pixel, Pack pack) {
    direct_.clear();
    if (bytes_per_pixel == 2) {
      direct_.resize(32768);
      // RGB555 pixels expand exactly as the kit reports their colour, so the display
      // and the kit's saved pictures agree.
      for (uint32_t v = 0; v < 32768; ++v) direct_[v] = pack(rgb_of_rgb555(v));
      layout_ = rgb555_layout(direct_.data());
    } else {
      layout_.reset();
    }
    stale_ = true;
  }

  // The display packs its pixels another way now: every entry made again.
  template <class Pack>
  void repack(Pack pack) {
    start(direct_.empty() ? 1 : 2, pack);
  }

  // The kit says a palette cell changed: the next take() makes every cell again.
  void palette_changed() { stale_ = true; }

  // Brings the cells up to date with the kit's palette. True when one changed, and
  // always after start(), repack() or palette_changed().
  template <class Pack>
  bool take(Pack pack) {
    const Rgb* palette = kit_palette();
    bool changed = stale_;
    for (int i = 0; i < 256; ++i) {
      const Rgb& c = palette[i];
      if (stale_ || c.r != shown_[i].r || c.g != shown_[i].g || c.b != shown_[i].b) {
        shown_[i] = c;
        cells_[i] = pack(c);
        changed = true;
      }
    }
    stale_ = false;
    return changed;
  }

  // Palette cell -> display pixel, 256 entries (as of the last take()).
  const uint32_t* cells() const { return cells_.data(); }
  // RGB555 -> display pixel, 32768 entries; null outside the 32768-colour mode.
  const uint32_t* direct() const { return direct_.empty() ? nullptr : direct_.data(); }
  // How the RGB555 pixels pack, where arithmetic paints what direct() holds; null
  // where only the table does (or outside the 32768-colour mode).
  const Rgb555Layout* direct_layout() const { return layout_ ? &*layout_ : nullptr; }

  // The colour a colour number shows now (colour_of_number).
  Rgb colour_of(int color) const { return colour_of_number(color, !direct_.empty()); }

 private:
  std::array<Rgb, 256> shown_{};
  std::array<uint32_t, 256> cells_{};
  std::vector<uint32_t> direct_;
  std::optional<Rgb555Layout> layout_;
  bool stale_ = true;
};

// The rows of `frame` to convert again, taking them into `shown` and the palette into
// `palette`: the rows that changed since, or every row when nothing of the frame was
// shown yet or the palette of a palette frame changed.
template <class Pack>
Rows rows_to_convert(const GrFrame& frame, ShownFrame* shown, PaletteTable* palette, Pack pack) {
  bool fresh = false;
  const Rows changed = shown->take(frame, &fresh);
  if ((frame.bytes_per_pixel == 1 && palette->take(pack)) || fresh) return {0, frame.height};
  return changed;
}

}  // namespace bevel::kit
