// The kit's settings, read here and nowhere else: BEVEL_DRIVER once for the run, and
// the files the kit reads or writes (BEVEL_INPUT, BEVEL_SHOT, BEVEL_RECORD, BEVEL_FILM)
// when they are needed.
// Drivers get what they need through their options.
#include <cstdlib>

#include "kit/core/quoted.h"
#include "kit/core/screen.h"

namespace bevel::kit {

std::string file_setting(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

bool desktop_display_named() {
  return !file_setting("DISPLAY").empty() || !file_setting("WAYLAND_DISPLAY").empty();
}

const DriverOptions& driver_options() {
  static const DriverOptions options = [] {
    DriverOptions o;
    const std::string text = file_setting("BEVEL_DRIVER");
    std::string error;
    if (!parse_driver_options(text, &o, &error)) fatal(1, "bevel: BEVEL_DRIVER=" + kit::quoted(text) + ": " + error);
    return o;
  }();
  return options;
}

std::string record_setting() { return file_setting("BEVEL_RECORD"); }
std::string film_setting() { return file_setting("BEVEL_FILM"); }
std::string driver_setting_text() { return file_setting("BEVEL_DRIVER"); }

namespace {

// The name the program gave itself (GrSetWindowTitle), else the one it was started by.
std::string& program_title() {
#if defined(__GLIBC__)
  static std::string title = program_invocation_short_name;
#else
  static std::string title = "bevel";
#endif
  return title;
}

}  // namespace

DriverOptions options_for_new_driver() {
  DriverOptions o = driver_options();
  o.input_path = file_setting("BEVEL_INPUT");
  if (o.title.empty()) o.title = program_title();
  // The character locale as the C library would take it (for a keyboard's compose table).
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    o.locale = file_setting(name);
    if (!o.locale.empty()) break;
  }
  return o;
}

void set_program_title(const char* title) {
  if (title == nullptr || *title == '\0' || !driver_options().title.empty()) return;
  program_title() = title;
  if (Driver* d = driver_if_made()) d->set_title(program_title());
}

}  // namespace bevel::kit
