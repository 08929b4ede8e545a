// Mode switching and the screen's measurements.
#include <new>
#include <string>

#include "kit/core/mode_limits.h"
#include "kit/core/screen.h"

namespace bevel::kit {
namespace {

// Switches between text and graphics modes and answers questions about size and colours from the
// state that leaves behind. GrSetMode settles a shape from the table, the driver's options and its
// own arguments, checks it, makes the frame and only then opens the driver on it. Everything is
// kept in the one shared Screen, so the frame, contexts and palette are replaced together. On the
// way back to text mode the film and picture are taken and the driver closed before the pixels are
// freed.
struct ModeShape {
  int width, height, colors;
};

// Modes 4-9; mode 7 is filled in from BEVEL_DRIVER.
constexpr ModeShape kModeTable[] = {
    {640, 480, 2}, {640, 480, 16}, {640, 480, 256}, {640, 480, 256}, {800, 600, 256}, {640, 480, 32768},
};
constexpr int kTextColumns = 80, kTextRows = 25;

// `set` is kept apart from `value` so that an override of 0 still counts as one.
struct AdapterOverride {
  bool set = false;
  int value = 0;
};
AdapterOverride& adapter_override() {
  static AdapterOverride a;
  return a;
}

std::string shape_text(const ModeShape& s) {
  return std::to_string(s.width) + "x" + std::to_string(s.height) + "x" + std::to_string(s.colors);
}

void save_shot_if_asked() {
  Screen& s = screen();
  if (!s.graphics) return;
  const std::string path = file_setting("BEVEL_SHOT");
  if (!path.empty() && !GrSaveScreenPNG(path.c_str())) note_output_failed();
}

// Back to text mode. The frame goes with the mode: contexts that still point at it
// must not be used after this.
void enter_text_mode(int mode, bool save_shot) {
  Screen& s = screen();
  mouse_take_down();
  // The film and the picture need the pixels and the graphics flag, and the driver was opened on
  // s.frame, so all of them are dealt with before the flag is cleared and the storage freed.
  if (s.graphics && s.filming) film_frame();
  if (save_shot) save_shot_if_asked();
  if (s.graphics && driver_if_made() != nullptr) driver_if_made()->close();
  s.graphics = false;
  s.mode = mode;
  s.colors = 16;
  s.pixel_mask = 15;
  delete[] s.storage;
  s.storage = nullptr;
  s.frame = GrFrame{};
  s.screen_context = GrContext{};
  s.current = GrContext{};
  palette_reset(0);
}

// False when there is no memory for the frame.
bool make_frame(const ModeShape& shape) {
  Screen& s = screen();
  s.colors = shape.colors;
  s.pixel_mask = shape.colors == 32768 ? 0x7FFFu : static_cast<uint32_t>(shape.colors - 1);
  const int bpp = shape.colors == 32768 ? 2 : 1;
  const int pitch = shape.width * bpp;
  const size_t bytes = static_cast<size_t>(pitch) * shape.height;
  delete[] s.storage;
  // Rounds up to whole 64-byte lines: 100x3 at one byte a pixel is 300 bytes, and 363 / 64 gives 5
  // lines. The trailing () zeroes them, so a new mode starts filled with colour 0.
  s.storage = new (std::nothrow) Screen::FrameLine[(bytes + 63) / 64]();
  // s.frame and the contexts may still hold the freed pixels' address here; GrSetMode then calls
  // enter_text_mode, which clears them.
  if (s.storage == nullptr) return false;
  s.frame = GrFrame{reinterpret_cast<uint8_t*>(s.storage), shape.width, shape.height, pitch, bpp};
  const int xmax = shape.width - 1, ymax = shape.height - 1;
  s.screen_context = GrContext{&s.frame, 0, 0, xmax, ymax, 0, 0, xmax, ymax};
  s.current = s.screen_context;
  palette_reset(shape.colors);
  return true;
}

}  // namespace

constinit Screen g_screen;

void leave_graphics(bool save_shot) {
  if (screen().graphics) enter_text_mode(1, save_shot);
}

const GrFrame* kit_frame() { return screen().graphics ? &screen().frame : nullptr; }

}  // namespace bevel::kit

using namespace bevel::kit;

int GrSetMode(int mode, int width, int height, int colors) {
  if (mode >= 0 && mode <= 3) {
    enter_text_mode(mode, true);
    return 1;
  }
  if (mode < 4 || mode > 9) fatal(1, "bevel: cannot set video mode " + std::to_string(mode) + ": no such mode (0-9)");

  // Later sources win, and 0 means no wish: mode 7 with a driver width of 1024 and arguments 0, 0,
  // 16 gives 1024x480x16.
  ModeShape shape = kModeTable[mode - 4];
  if (mode == 7) {
    const DriverOptions& o = driver_options();
    if (o.width > 0) shape.width = o.width;
    if (o.height > 0) shape.height = o.height;
    if (o.colors > 0) shape.colors = o.colors;
  }
  if (width != 0) shape.width = width;
  if (height != 0) shape.height = height;
  if (colors != 0) shape.colors = colors;
  const std::string what = "bevel: cannot set video mode " + std::to_string(mode) + " (" + shape_text(shape) + "): ";
  if (!valid_mode_side(shape.width) || !valid_mode_side(shape.height))
    fatal(1, what + "unsupported size (1 to " + std::to_string(kMaxModeSide) + " pixels a side)");
  if (!valid_mode_colors(shape.colors)) fatal(1, what + "unsupported colour count (2, 16, 256 or 32768)");

  Screen& s = screen();
  Driver* d = &driver();  // made (and its settings checked) before the screen changes
  mouse_take_down();
  if (s.graphics && s.filming) film_frame();
  // A driver that keeps its display switches in place, with no text mode between.
  const bool in_place = s.graphics && d->keeps_display_between_modes();
  if (s.graphics && !in_place) d->close();
  // While the flag is off, enter_text_mode neither films nor closes the driver, and a terminating
  // signal ends the process at once instead of waiting for the next pump.
  s.graphics = false;
  if (!make_frame(shape)) {
    // An in-place driver was not closed above, and enter_text_mode will skip it because the flag
    // is off.
    if (in_place) d->close();
    enter_text_mode(1, false);
    fatal(1, what + "no memory for the frame");
  }
  s.graphics = true;
  s.mode = mode;
  std::string error;
  bool opened = d->open(s.frame, &error);
  // A display that was only the default choice gives way to the memory driver.
  if (!opened && fall_back_to_memory(error)) {
    // The memory driver has taken the old one's place, so the pointer is fetched again.
    d = &driver();
    opened = d->open(s.frame, &error);
  }
  if (!opened) {
    s.graphics = false;  // the driver never opened: nothing to close
    enter_text_mode(1, false);
    fatal(1, what + d->name() + " driver: " + error);
  }
  outputs_mode_set();
  return 1;
}

int GrCurrentMode() { return screen().mode; }
bool GrInGraphicsMode() { return screen().graphics; }
// Follows the current context, while GrScreenX follows the frame: in a context 100 pixels wide on
// a 640 frame this gives 99 and GrScreenX 640.
int GrMaxX() { return screen().graphics ? screen().current.xmax : kTextColumns - 1; }
int GrMaxY() { return screen().graphics ? screen().current.ymax : kTextRows - 1; }
int GrSizeX() { return GrMaxX() + 1; }
int GrSizeY() { return GrMaxY() + 1; }
int GrScreenX() { return screen().graphics ? screen().frame.width : kTextColumns; }
int GrScreenY() { return screen().graphics ? screen().frame.height : kTextRows; }
int GrNumColors() { return screen().colors; }

int GrAdapterType() {
  if (adapter_override().set) return adapter_override().value;
  int a = driver_options().adapter;
  return a >= 0 ? a : 0;
}
void GrSetAdapterType(int adapter) { adapter_override() = {true, adapter}; }

void GrSetWindowTitle(const char* title) { bevel::kit::set_program_title(title); }
