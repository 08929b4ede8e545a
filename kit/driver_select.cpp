// BEVEL_DRIVER: which driver runs the display, and the mode it offers for mode 7.
#include <charconv>
#include <cstdlib>
#include <vector>

#include "kit/drivers/console.h"
#include "kit/quoted.h"
#include "kit/screen.h"

namespace bevel::kit {
namespace {

constexpr int kMaxScale = 16;
constexpr int kMaxSide = 8192;

// Accepts only plain decimal digits that fill the whole word: "12x", "+5", "-5" and an empty word
// fail, as does a number too large for int. *out may be written even on failure ("12x" stores 12),
// so callers must go by the result.
bool to_int(std::string_view s, int* out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty() && s[0] != '-' && s[0] != '+';
}

bool parse_size(std::string_view w, DriverOptions* o, std::string* error) {
  std::vector<std::string_view> parts;
  // Splits at every x and keeps empty pieces, so "640x480x16" gives three parts, while "640x"
  // gives "640" and an empty part that to_int then refuses.
  for (size_t start = 0;;) {
    size_t x = w.find('x', start);
    parts.push_back(w.substr(start, x == std::string_view::npos ? std::string_view::npos : x - start));
    if (x == std::string_view::npos) break;
    start = x + 1;
  }
  int v[3] = {0, 0, 0};
  bool ok = parts.size() == 2 || parts.size() == 3;
  for (size_t i = 0; ok && i < parts.size(); ++i) ok = to_int(parts[i], &v[i]);
  if (!ok) {
    *error = "bad mode " + quoted(w) + " (WIDTHxHEIGHT or WIDTHxHEIGHTxCOLOURS)";
    return false;
  }
  if (v[0] < 1 || v[0] > kMaxSide || v[1] < 1 || v[1] > kMaxSide) {
    *error = "size " + quoted(w) + " out of range (1 to " + std::to_string(kMaxSide) + " pixels a side)";
    return false;
  }
  // The count is checked only when a third part was written: "640x480x0" is refused here, whereas
  // "640x480" passes and stores colors as 0.
  if (parts.size() == 3 && v[2] != 2 && v[2] != 16 && v[2] != 256 && v[2] != 32768) {
    *error = "unsupported colour count " + std::to_string(v[2]) + " (2, 16, 256 or 32768)";
    return false;
  }
  // Stored only after every check has passed, so a refused size leaves the options untouched.
  o->width = v[0], o->height = v[1], o->colors = parts.size() == 3 ? v[2] : 0;
  return true;
}

bool parse_word(std::string_view w, DriverOptions* o, std::string* error) {
  if (w == "memory" || w == "sdl" || w == "console") {
    // Any second driver word is refused, even the same one twice; the other settings may repeat,
    // and the last one wins.
    if (!o->name.empty()) {
      *error = "two drivers named (" + o->name + " and " + std::string(w) + ")";
      return false;
    }
    o->name = w;
    return true;
  }
  if (w == "fullscreen") {
    o->fullscreen = true;
    return true;
  }
  if (w.starts_with("scale=")) {
    if (!to_int(w.substr(6), &o->scale) || o->scale < 1 || o->scale > kMaxScale) {
      *error = "bad scale " + quoted(w.substr(6)) + " (1 to " + std::to_string(kMaxScale) + ")";
      return false;
    }
    return true;
  }
  if (w.starts_with("output=") || w.starts_with("keymap=")) {
    const size_t eq = w.find('=');
    if (w.size() == eq + 1) {
      *error = "empty " + std::string(w.substr(0, eq)) + "= (a name after the =)";
      return false;
    }
    (w[0] == 'o' ? o->output : o->keymap) = w.substr(eq + 1);
    return true;
  }
  if (w.starts_with("adapter=")) {
    // No lower bound is tested because to_int already refuses a minus sign; 0 is a valid adapter.
    if (!to_int(w.substr(8), &o->adapter) || o->adapter > 255) {
      *error = "bad adapter " + quoted(w.substr(8)) + " (0 to 255)";
      return false;
    }
    return true;
  }
  if (!w.empty() && w[0] >= '0' && w[0] <= '9') return parse_size(w, o, error);
  *error = "unknown word " + quoted(w) + " (a driver: memory, sdl or console; WxHxC; scale=N; fullscreen; adapter=N; output=NAME; keymap=LAYOUT)";
  return false;
}

// Borrowed from the holder's unique_ptr and null until a driver is made. Whatever replaces the
// holder's driver must update this too.
Driver* active = nullptr;

struct DriverHolder {
  std::unique_ptr<Driver> driver;
  // Static destruction: the picture of a run that never went back to text mode
  // still reaches BEVEL_SHOT, and the display is given back before the driver goes.
  ~DriverHolder() {
    if (driver != nullptr) leave_graphics(true);
    active = nullptr;
  }
};

DriverHolder& holder() {
  // Built at the first call, so a run that never asks for a driver has no teardown at exit.
  static DriverHolder h;
  return h;
}

// A variable that is set but empty counts as no display.
bool display_reachable() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (w != nullptr && *w != '\0');
}

std::unique_ptr<Driver> console_or_fatal(const DriverOptions& o) {
  std::string error;
  auto d = make_console_driver(o, &error);
  if (d == nullptr) fatal(1, "bevel: console driver: " + error);
  return d;
}

// A named sdl driver that cannot open ends the run, but an unnamed one falls through quietly to
// the console and then to memory. A console that reports itself available and then fails to open
// is fatal, not a reason to try memory.
std::unique_ptr<Driver> choose_driver(const DriverOptions& o) {
  if (o.name == "memory") return make_memory_driver(o);
  if (o.name == "console") return console_or_fatal(o);
#ifdef BEVEL_HAVE_SDL
  if (o.name == "sdl") {
    auto d = make_sdl_driver(o);
    if (d == nullptr) fatal(1, "bevel: BEVEL_DRIVER names the sdl driver, but it cannot reach a display");
    return d;
  }
  if (display_reachable()) {
    if (auto d = make_sdl_driver(o)) return d;
  }
  if (console_available()) return console_or_fatal(o);
#else
  if (console_available()) return console_or_fatal(o);
  if (o.name == "sdl") fatal(1, "bevel: BEVEL_DRIVER names the sdl driver, but this build has no SDL");
  (void)display_reachable;
#endif
  return make_memory_driver(o);
}

}  // namespace

bool parse_driver_options(std::string_view text, DriverOptions* out, std::string* error) {
  *out = DriverOptions{};
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    // Blanks at the end of the text leave an empty word, which would otherwise be reported as
    // unknown.
    if (start == i) break;
    if (!parse_word(text.substr(start, i - start), out, error)) return false;
  }
  return true;
}

const DriverOptions& driver_options() {
  // The environment is read once, at the first call; later changes to BEVEL_DRIVER have no effect.
  // An unset or blank variable gives the defaults.
  static const DriverOptions options = [] {
    DriverOptions o;
    const char* text = std::getenv("BEVEL_DRIVER");
    std::string error;
    if (text != nullptr && !parse_driver_options(text, &o, &error)) {
      fatal(1, std::string("bevel: BEVEL_DRIVER=\"") + text + "\": " + error);
    }
    return o;
  }();
  return options;
}

Driver& driver() {
  if (active == nullptr) {
    DriverHolder& h = holder();
    h.driver = choose_driver(driver_options());
    active = h.driver.get();
  }
  return *active;
}

Driver* driver_if_made() { return active; }

bool fall_back_to_memory() {
  // Refuses when no driver exists yet, when the user named one, or when memory is already running,
  // so an explicit choice is never silently replaced.
  if (active == nullptr || !driver_options().name.empty() || std::string_view(active->name()) == "memory") return false;
  DriverHolder& h = holder();
  // The new driver is made before the assignment destroys the old one; references obtained earlier
  // from driver() dangle from here on.
  h.driver = make_memory_driver(driver_options());
  active = h.driver.get();
  return true;
}

void kit_use_driver(std::unique_ptr<Driver> d) {
  // Must come before the swap, while the outgoing driver still exists and is the active one.
  leave_graphics(false);
  DriverHolder& h = holder();
  h.driver = std::move(d);
  // If d is null, active becomes null as well, and the next driver() call chooses again from the
  // options.
  active = h.driver.get();
}

}  // namespace bevel::kit
