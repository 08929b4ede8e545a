// The kit's internal driver interface, and the kit services a driver calls.
//
// A driver owns the display side of a graphics mode: it opens a window (or none) for
// the kit's frame, presents that frame through the palette, and turns its input into
// kit events. The kit owns the frame, the palette, the queues and the pointer state;
// a driver never draws into the frame and never touches the queues directly.
//
// Not part of the public interface: only kit/ sources include this (tests and
// benchmarks reach it through kit/test_support.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "bevel/detail/kit.h"

namespace bevel::kit {

// ---------------------------------------------------------------------------
// What the vnc driver (or a mirror=vnc beside another driver) serves on, and to whom.
// ---------------------------------------------------------------------------
struct VncOptions {
  std::string listen = "127.0.0.1";  // a numeric IPv4 or IPv6 address: loopback unless asked
  int port = 5900;                   // 1..65535
  std::string password_file;         // empty: no password asked
  bool view_only = false;            // viewers' pointer and keys are ignored
  int clients = 4;                   // viewers logged in at once, 1..64
  int login_timeout = 30;            // seconds a connection has to log in, 1..3600
};

// ---------------------------------------------------------------------------
// BEVEL_DRIVER, parsed: "sdl 800x600x256 scale=2 fullscreen",
// "memory 640x480x16 adapter=1". Every part is optional. The kit adds the input
// script's path (BEVEL_INPUT) and the locale when it makes a driver, so that no
// driver reads the environment itself.
// ---------------------------------------------------------------------------
struct DriverOptions {
  std::string name;  // a driver of the table, or empty: the default choice
  int width = 0;     // 0: not given (mode 7 then uses 640)
  int height = 0;    // 0: not given (mode 7 then uses 480)
  int colors = 0;    // 0: not given (mode 7 then uses 256); else 2, 16, 256 or 32768
  int scale = 1;     // integer window scale, 1..16
  bool fullscreen = false;
  bool verbose = false;  // drivers say on stderr how they show the frame
  int adapter = -1;      // -1: not given
  std::string output;    // output=NAME: the display output to use (empty: the first)
  std::string keymap;    // keymap=LAYOUT: the keyboard layout (empty: the system's)
  std::string compose;   // compose=LOCALE: the compose table's locale (empty: the system's)
  int vt = 0;            // vt=N: the virtual terminal to show on (0: its own, or the one that shows)
  std::string title;     // title=NAME: the window's title; the kit fills in the program's
                         // name when the setting gives none
  VncOptions vnc;        // listen=, port=, password-file=, view-only, clients=, login-timeout=
  bool mirror_vnc = false;  // mirror=vnc[:WORD,WORD...]: the frame served beside this driver

  std::string input_path;  // BEVEL_INPUT when the driver was made (empty: not set)
  std::string locale;      // the character locale then (LC_ALL, LC_CTYPE or LANG; empty: none)
};

// Parses a BEVEL_DRIVER value. false with *error saying what is wrong (without the
// setting's name: the caller adds it). Pure: no environment, no output. Driver names
// are those of the driver table.
bool parse_driver_options(std::string_view text, DriverOptions* out, std::string* error);

class FrameRgb;  // kit/drivers/common/frame_rgb.h

// ---------------------------------------------------------------------------
// The driver.
// ---------------------------------------------------------------------------
class Driver {
 public:
  virtual ~Driver() = default;

  virtual const char* name() const = 0;

  // Opens the display for a graphics mode whose frame the kit has just made
  // (kit_frame()). Called once per graphics-mode switch; a driver already open
  // for another mode is closed first, unless it keeps its display between modes.
  // false with *error naming the cause.
  virtual bool open(const GrFrame& frame, std::string* error) = 0;
  // Whether a switch from one graphics mode to another calls open() on the open
  // driver without closing it first: the driver then keeps its display (and its
  // devices) and takes the new frame in place, with no text mode in between. A
  // failed open() must then have closed the driver.
  virtual bool keeps_display_between_modes() const { return false; }

  // Back to text mode: the window goes away. Safe to call when not open.
  virtual void close() = 0;

  // True when the driver can deliver pointer input. Asked once per run.
  virtual bool has_mouse() = 0;

  // Presents the frame, then delivers input through the kit_post_* services until
  // at least one event was posted or timeout_ms passed (0: deliver what is there
  // and return at once; -1: wait as long as it takes). A driver whose input can
  // never come again (a script that ran out, a closed window) ends the program
  // through kit_end_program instead of returning empty-handed from a -1 wait. A wait
  // also returns, empty-handed, once kit_stop_requested() is true.
  virtual void pump(int timeout_ms) = 0;

  // Shows the frame (and the pointer) as it is now.
  virtual void present() = 0;

  // A palette cell changed: the next presentation must reconvert every pixel.
  virtual void palette_changed() = 0;

  // The program named itself (GrSetWindowTitle): a driver that shows a window
  // titles it so from now on, the open window too. Drivers without one ignore it.
  virtual void set_title(const std::string& title) { (void)title; }
  // A driver with a mirror beside it (mirror=vnc) shares one conversion of an indexed
  // frame with it: before a presentation the kit asks both whether they would show
  // 0x00RRGGBB pixels now (a display of that format; a mirror with viewers), and if
  // either would, converts what changed once and presents through present_rgb(),
  // where `rgb` holds the whole frame so converted and rgb.changed() the spans that
  // changed since its last take. A driver that takes none presents as usual.
  virtual bool wants_rgb() { return false; }
  virtual void present_rgb(const FrameRgb& rgb) {
    (void)rgb;
    present();
  }

  // Callable from any thread: a wait in pump() under way (or the next one) returns
  // soon, posted events or not, so that the kit can take input that came elsewhere
  // (a mirror's viewers). A driver that never waits needs nothing here.
  virtual void wake() {}

  // For a driver that serves beside another one (a mirror): `wake` is to be called,
  // from any thread, whenever input for the kit arrives, so that the other driver's
  // wait ends. Drivers that are never mirrors ignore it.
  virtual void set_waker(std::function<void()> wake) { (void)wake; }
};

// ---------------------------------------------------------------------------
// The driver table (kit/driver/table.cpp): every driver describes itself with one
// entry, and the default choice tries them in the table's order.
// ---------------------------------------------------------------------------
struct DriverEntry {
  const char* name;  // the word that names it in BEVEL_DRIVER
  // Whether the default choice may take this driver here: it must really be able to
  // show a picture (a display that opens, a device that answers), not merely exist.
  bool (*available)();
  // Makes the driver; null with *error naming the cause when it cannot.
  std::unique_ptr<Driver> (*create)(const DriverOptions& options, std::string* error);
};

struct DriverTable {
  const DriverEntry* const* entries;
  size_t count;
  const DriverEntry* const* begin() const { return entries; }
  const DriverEntry* const* end() const { return entries + count; }
};
DriverTable driver_table();
// The entry named `name`, or null.
const DriverEntry* find_driver(std::string_view name);
// The driver every run can fall back to: no display, no input but a script.
const DriverEntry& fallback_driver();
// Whether the environment names a desktop display (DISPLAY or WAYLAND_DISPLAY): a
// driver for one need not even be loaded when none is named.
bool desktop_display_named();

// Puts `driver` in place of the run's driver (leaving graphics mode first), for tests
// that watch what the kit asks of a driver. Null goes back to the BEVEL_DRIVER choice.
void kit_use_driver(std::unique_ptr<Driver> driver);

// ---------------------------------------------------------------------------
// Kit services for drivers.
// ---------------------------------------------------------------------------

// Input. Positions are frame pixels (a scaling driver divides first); the kit
// clamps them to the screen. `time` is the driver's clock in milliseconds: real
// ticks for a display, synthesised ones for a script. `button` is M_LEFT, M_RIGHT
// or M_MIDDLE.
void kit_post_motion(int x, int y, int32_t time);
void kit_post_button(int x, int y, int button, bool down, int32_t time);
// `key` is a kit key code: a character code, or 0x100 + PC scan code (KEY_*).
// `kbstat` is M_SHIFT | M_CTRL | M_ALT.
void kit_post_key(int key, int kbstat, int32_t time);

// The screen frame of the current graphics mode; null in text mode.
const GrFrame* kit_frame();

// RGB (0-255) of every palette cell, 256 entries (cells past the mode's count are
// black). Meaningless in the 32768-colour mode, whose pixels are RGB555.
struct Rgb {
  uint8_t r, g, b;
};
// The colour of an RGB555 pixel of the 32768-colour mode: each 5-bit part widened to
// 8 bits with its top bits repeated below, so 0 stays 0 and 31 becomes 255.
inline Rgb rgb_of_rgb555(uint32_t v) {
  auto widen = [](uint32_t c) { return static_cast<uint8_t>(c << 3 | c >> 2); };
  return Rgb{widen(v >> 10 & 31), widen(v >> 5 & 31), widen(v & 31)};
}
const Rgb* kit_palette();

// The pointer: where, whether shown, in which colours (MouseGetCursorState), and
// its 12 x 16 arrow with the hot spot at the top-left pixel. Row y of `fill` and
// `outline` has bit (11 - x) set where the arrow's pixel (x, y) shows the fill
// colour or the outline colour; other pixels are transparent.
struct PointerShape {
  static constexpr int width = 12;
  static constexpr int height = 16;
  uint16_t fill[height];
  uint16_t outline[height];
};
const PointerShape& kit_pointer_shape();

// Ends the program: saves BEVEL_SHOT if set and graphics mode is on, returns the
// display to text mode, writes `message` (when not empty) as one line to stderr,
// and exits with `status`. For a closed window (status 0) and a script that ran
// out (status 2).
[[noreturn]] void kit_end_program(int status, const std::string& message);

// A signal has asked the program to end (SIGINT, SIGTERM, SIGHUP, SIGQUIT): the kit
// ends it as soon as the driver returns, having finished the film, the recording and
// the screen picture. A driver's wait returns when it is set: a signal interrupts a
// poll() at once (a driver whose threads keep the signal blocked leaves it to the
// program's thread), and a wait that cannot be interrupted looks at least every few
// hundred milliseconds.
bool kit_stop_requested();

}  // namespace bevel::kit
