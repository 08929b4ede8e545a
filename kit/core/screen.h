// The kit's own state: the screen of the current mode, its frame and palette, the
// current context, and the driver. One of each for the process: the display is one.
#pragma once

#include <signal.h>

#include <array>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "kit/driver/driver.h"
#include "bevel/detail/kit.h"

namespace bevel::kit {

enum class CellUse : uint8_t { free_cell, fixed, shared, private_cell };

struct Palette {
  std::array<Rgb, 256> rgb{};
  std::array<CellUse, 256> use{};
  std::array<int, 256> refs{};  // holders of a shared cell
};

struct Screen {
  int mode = 1;
  bool graphics = false;
  int colors = 16;        // colour count of the mode
  uint32_t pixel_mask = 0;  // the bits a pixel holds: colors - 1
  // The frame's pixels, starting on a cache line: where a row's bytes are a multiple
  // of 64 (640, 1920 or 3840 pixels wide, say) every row starts on one too, so the
  // painters' 64-byte stores at the left edge each touch one line, not two. A plain
  // pointer keeps Screen trivially destructible: a program's static destructors may
  // still switch modes at exit.
  struct alignas(64) FrameLine {
    uint8_t bytes[64];
  };
  FrameLine* storage = nullptr;
  GrFrame frame;
  GrContext screen_context;
  GrContext current;      // a copy: the clip box calls change it, not the caller's
  Palette palette;
  bool filming = false;   // BEVEL_FILM is open: every presentation is looked at
};

// Constant-initialised, so it is there before any static constructor of a program
// runs and outlives every static destructor.
static_assert(std::is_trivially_destructible_v<Screen>);
extern constinit Screen g_screen;
inline Screen& screen() { return g_screen; }

// The driver of the run, made on first use from BEVEL_DRIVER.
Driver& driver();
// The driver if it has been made, else null (for leaving graphics mode on a fatal
// error raised while the driver is being made).
Driver* driver_if_made();
// When the driver was the default choice and could not open a mode (`why`), the
// memory driver takes its place, said in one line: true if it did.
bool fall_back_to_memory(const std::string& why);
// BEVEL_DRIVER, parsed once for the run.
const DriverOptions& driver_options();
// What a driver made now is given: BEVEL_DRIVER and the input script's path.
DriverOptions options_for_new_driver();
// GrSetWindowTitle: the title of every window from now on, unless BEVEL_DRIVER's
// title= word gives one.
void set_program_title(const char* title);
// An environment setting naming a file (BEVEL_SHOT...), read at the time of use;
// empty when not set.
std::string file_setting(const char* name);

// Called by a mode switch: the mouse set-up goes away.
void mouse_take_down();
// Clears the palette for a mode with `colors` colours.
void palette_reset(int colors);

// Back to text mode (mode 1) if in graphics mode, saving BEVEL_SHOT first if asked.
void leave_graphics(bool save_shot);

// A fatal kit error: text mode, one line on stderr, exit with status.
[[noreturn]] void fatal(int status, const std::string& message);

// The status of a run an output of which (BEVEL_SHOT, BEVEL_FILM, BEVEL_RECORD) could
// not be written whole, unless the kit ends it with an error status of its own.
constexpr int kOutputFailedStatus = 3;
// An output could not be written whole: the run's status will say so.
void note_output_failed();
// Makes sure the end of the process finishes the film and the recording (and gives
// the status of a failed output), and that a terminating signal ends the run through
// take_stop_signal. Called before the driver is made, so that it runs after the driver
// has left graphics mode at exit, and so that a driver's own signal handlers pass the
// signal on to the kit's.
void register_run_end();

// The terminating signal waiting to be taken (0: none), set by the kit's handler.
extern volatile sig_atomic_t g_stop_signal;
// Ends the run by the waiting signal: the recording is marked cut, the film and the
// screen picture are finished, the display given back; the process ends by the signal.
[[noreturn]] void take_stop_signal();

// BEVEL_RECORD and BEVEL_FILM, settings of their own (kit/core/settings.cpp).
std::string record_setting();
std::string film_setting();
// The text of BEVEL_DRIVER, for the recording's first line.
std::string driver_setting_text();

// A graphics mode is on, its frame made and its driver open: at the first one every
// output setting is checked before any output is opened (a refusal ends the program
// with one line, every file as it was), then the recording and the film start; later
// ones are noted by both (kit/capture/run_outputs.cpp).
void outputs_mode_set();
void recording_mode_set();
void film_mode_set();
// Why the run cannot be recorded to `path`, or filmed to it, in the current mode;
// empty when it can.
std::string recording_refusal(const std::string& path);
std::string film_refusal(const std::string& path);
// The recorded run ends as a closed window ends it.
void record_close();
// The run is cut by signal `sig`: the recording says so in its last line. The second
// form, safe in a signal handler, writes a line that names no signal.
void record_cut(int sig);
void record_cut_in_handler();
// The frame as it is now, for the film, before the mode that holds it goes.
void film_frame();
// The end of the process: the film gets its last frame and its trailer, the recording
// its last line.
void finish_film();
void finish_recording();

// The kit asks the driver to present (and to deliver input) through here, so that the
// film sees every frame a driver shows; a wait repeated with nothing drawn in between
// may call the driver directly. One test when nothing is filmed.
inline void pump_driver(int timeout_ms) {
  if (screen().filming) [[unlikely]]
    film_frame();
  driver().pump(timeout_ms);
  if (g_stop_signal != 0) [[unlikely]]
    take_stop_signal();
}
// A wait with nothing drawn since the last pump_driver.
inline void wait_driver() {
  driver().pump(-1);
  if (g_stop_signal != 0) [[unlikely]]
    take_stop_signal();
}

}  // namespace bevel::kit
