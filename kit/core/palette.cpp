// The palette: fixed black and white, cells shared among equal requests, private
// writable cells, and the nearest colour in use once every cell is taken.
#include <algorithm>
#include <climits>

#include "kit/core/screen.h"

namespace bevel::kit {
namespace {

// Gives out, changes and frees the colour numbers of the current mode. With 16 or 256 colours a
// number is a palette cell: GrAllocColor shares cells by count, GrAllocCell gives a private one
// for GrSetColor to change, and GrFreeColor takes back either kind. With 2 colours the choice is
// between the fixed pair, and with 32768 the number holds the colour itself, so neither needs
// freeing. The cells live in the shared Screen and are cleared at each mode switch.
bool palette_mode() {
  const Screen& s = screen();
  return s.graphics && (s.colors == 16 || s.colors == 256);
}

int clamp8(int v) { return std::clamp(v, 0, 255); }

// Keeps the top five bits of each part, red highest: 255, 128, 0 becomes 31, 16, 0, which packs to
// 0x7E00. The parts must already be within 0 to 255, or they would spill into their neighbours.
int rgb555(int r, int g, int b) { return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3); }

int distance(const Rgb& c, int r, int g, int b) {
  int dr = c.r - r, dg = c.g - g, db = c.b - b;
  return dr * dr + dg * dg + db * db;
}

int find_free_cell() {
  const Screen& s = screen();
  for (int i = 0; i < s.colors; ++i) {
    if (s.palette.use[i] == CellUse::free_cell) return i;
  }
  return -1;
}

// A cell the program gave out, so a colour number names it: in range and not free.
bool names_cell(int color) {
  const Screen& s = screen();
  return color >= 0 && color < s.colors && s.palette.use[color] != CellUse::free_cell;
}

void notify_palette() {
  if (screen().graphics) driver().palette_changed();
}

}  // namespace

void palette_reset(int colors) {
  Palette& p = screen().palette;
  p = Palette{};
  // Text mode's 0 and the 32768 colour mode match nothing here, so they leave every cell free.
  if (colors == 2 || colors == 16 || colors == 256) {
    // Black is cell 0 and white the last cell in every palette mode.
    p.use[0] = CellUse::fixed;
    p.use[colors - 1] = CellUse::fixed;
    p.rgb[colors - 1] = Rgb{255, 255, 255};
  }
}

const Rgb* kit_palette() { return screen().palette.rgb.data(); }

}  // namespace bevel::kit

using namespace bevel::kit;

int GrWhite() {
  const Screen& s = screen();
  if (!s.graphics) return ColorNone;
  return s.colors == 32768 ? 0x7FFF : s.colors - 1;
}

int GrBlack() { return screen().graphics ? 0 : ColorNone; }

int GrAllocColor(int r, int g, int b) {
  Screen& s = screen();
  if (!s.graphics) return ColorNone;
  r = clamp8(r), g = clamp8(g), b = clamp8(b);
  if (s.colors == 32768) return rgb555(r, g, b);
  Palette& p = s.palette;
  // A tie goes to black. Grey 127 is nearer black and gives 0; grey 128 is nearer white and gives
  // 1.
  if (s.colors == 2) return distance(p.rgb[1], r, g, b) < distance(p.rgb[0], r, g, b) ? 1 : 0;

  for (int i = 0; i < s.colors; ++i) {
    const Rgb& c = p.rgb[i];
    // Private cells are passed over even when the colour matches, since their owner may change
    // them later.
    bool sharable = p.use[i] == CellUse::shared || p.use[i] == CellUse::fixed;
    if (sharable && c.r == r && c.g == g && c.b == b) {
      if (p.use[i] == CellUse::shared) ++p.refs[i];
      return i;
    }
  }
  if (int cell = find_free_cell(); cell >= 0) {
    p.use[cell] = CellUse::shared;
    p.refs[cell] = 1;
    p.rgb[cell] = Rgb{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
    notify_palette();
    return cell;
  }
  // Full: the nearest colour that cannot change under the caller (no private cells).
  int best = 0, best_distance = INT_MAX;
  // Cell 0 is fixed, so there is at least one candidate, and of equally near cells the lowest
  // wins.
  for (int i = 0; i < s.colors; ++i) {
    if (p.use[i] != CellUse::shared && p.use[i] != CellUse::fixed) continue;
    if (int d = distance(p.rgb[i], r, g, b); d < best_distance) best = i, best_distance = d;
  }
  // The caller counts as a holder even of an inexact match, so its later GrFreeColor balances.
  if (p.use[best] == CellUse::shared) ++p.refs[best];
  return best;
}

int GrAllocCell() {
  if (!palette_mode()) return ColorNone;
  int cell = find_free_cell();
  if (cell < 0) return ColorNone;
  screen().palette.use[cell] = CellUse::private_cell;
  return cell;
}

void GrSetColor(int color, int r, int g, int b) {
  if (!palette_mode() || color < 0 || color >= screen().colors) return;
  Palette& p = screen().palette;
  // Changing a shared cell would recolour what its other holders drew.
  if (p.use[color] != CellUse::private_cell) return;
  p.rgb[color] = Rgb{static_cast<uint8_t>(clamp8(r)), static_cast<uint8_t>(clamp8(g)), static_cast<uint8_t>(clamp8(b))};
  notify_palette();
}

void GrFreeColor(int color) {
  if (!palette_mode() || !names_cell(color)) return;
  Palette& p = screen().palette;
  // With two holders the first call leaves one and returns; the second reaches 0 and frees the
  // cell. A private cell has no count and is freed at once.
  if (p.use[color] == CellUse::shared && --p.refs[color] > 0) return;
  if (p.use[color] == CellUse::fixed) return;
  p.use[color] = CellUse::free_cell;
  p.refs[color] = 0;
  p.rgb[color] = Rgb{0, 0, 0};
}

bool GrQueryColor(int color, int* r, int* g, int* b) {
  const Screen& s = screen();
  if (!s.graphics || color < 0 || (color & GrCMODEMASK) != 0) return false;
  Rgb c;
  if (s.colors == 32768) {
    if (color > 0x7FFF) return false;
    c = rgb_of_rgb555(static_cast<uint32_t>(color));
  } else {
    // Only the range is tested, so a free cell can be queried too.
    if (color >= s.colors) return false;
    c = s.palette.rgb[color];
  }
  if (r != nullptr) *r = c.r;
  if (g != nullptr) *g = c.g;
  if (b != nullptr) *b = c.b;
  return true;
}
