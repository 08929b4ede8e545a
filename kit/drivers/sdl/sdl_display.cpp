#include "kit/drivers/sdl/sdl_display.h"

#include <SDL_syswm.h>
#include <X11/Xproto.h>
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace bevel::kit {
namespace {

// SDL's video drivers that show nothing: "evdev" is the dummy one reading the
// console's input devices.
bool is_stand_in(std::string_view video) { return video == "offscreen" || video == "dummy" || video == "evdev"; }

// Whether the user asked SDL for `video` by name (SDL_VIDEODRIVER, which SDL reads as
// its hint; a comma-separated list in newer SDLs).
bool asked_for(std::string_view video) {
  const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (hint == nullptr) return false;
  std::string_view list = hint;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    if (item.size() == video.size() && SDL_strncasecmp(item.data(), video.data(), item.size()) == 0) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

// libX11, as SDL's X11 back end loaded it: the driver calls it only on the display
// SDL opened, and never makes the program load it on another back end.
void* x11_function(const char* name) {
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  return x11 != nullptr ? dlsym(x11, name) : nullptr;
}

// The line the program ends with when it loses its X display. Filled in before it is
// needed: the handler below must not allocate or call into X.
char lost_display_line[160] = "bevel: sdl driver: lost the connection to the X display; the program ends\n";

void set_lost_display_line(const char* display_name) {
  std::snprintf(lost_display_line, sizeof lost_display_line,
                "bevel: sdl driver: lost the connection to the X display %s (the server ended or closed it); "
                "the program ends\n",
                display_name);
}

// Xlib calls this when the connection to the server breaks (the server ended, or a
// client such as xkill closed this one). Xlib's own handler calls exit(), whose
// clean-up would shut SDL down, which talks to X again and can block for ever; so
// the program ends here and now, with the one line that says why.
int on_lost_x_connection(void*) {
  const ssize_t written = write(STDERR_FILENO, lost_display_line, std::strlen(lost_display_line));
  (void)written;
  _exit(1);
}

using ErrorHandler = int (*)(Display*, XErrorEvent*);
ErrorHandler earlier_error_handler = nullptr;
bool x_errors_watched = false;

// SDL wakes its event wait by sending its window a message on a second connection of
// its own. When the window goes at the same time (the program ends on a close request
// and the server takes the window's end first), the message fails with BadWindow on
// that connection, read when SDL closes it at its end, where Xlib's default handler
// would end the program with status 1. A wake-up for a window that is gone has nothing
// left to wake; every other error goes where it went before.
int on_x_error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return earlier_error_handler != nullptr ? earlier_error_handler(display, error) : 0;
}

// Called before SDL's X11 back end starts: SDL sets an error handler of its own that
// passes errors on to the one it found, and puts that one back just before it closes
// its connections, so the handler above is in place then too. libX11 is what that
// back end loads; it stays loaded.
void watch_x_errors() {
  if (x_errors_watched) return;
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY);
  using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
  auto set = x11 != nullptr ? reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler")) : nullptr;
  if (set == nullptr) return;
  earlier_error_handler = set(on_x_error);
  x_errors_watched = true;
}

void watch_x_connection() {
  using Handler = int (*)(void*);
  using SetHandler = Handler (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(x11_function("XSetIOErrorHandler"))) set(on_lost_x_connection);
  // SDL's X11 back end started without the call above first (a name SDL took that
  // this driver did not see coming): the handler goes on top of SDL's.
  watch_x_errors();
  // A write to a connection the server closed raises SIGPIPE, which would end the
  // program without a word; ignored, the write fails and Xlib calls the handler above.
  // A program that set its own SIGPIPE disposition keeps it.
  struct sigaction old{};
  if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
}

bool x11_display_of(SDL_Window* window, Display** display) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  *display = info.info.x11.display;
  return *display != nullptr;
}

bool is_video(const char* name) {
  const char* video = SDL_GetCurrentVideoDriver();
  return video != nullptr && std::strcmp(video, name) == 0;
}

// What libwayland says when it cannot connect, kept for the driver's own line:
// left to itself it prints "error: XDG_RUNTIME_DIR is invalid..." on a machine
// that has no Wayland at all, where X11 or nothing is the answer.
char wayland_message[200];

void keep_wayland_message(const char* format, va_list args) {
  std::vsnprintf(wayland_message, sizeof wayland_message, format, args);
  const size_t n = std::strlen(wayland_message);
  if (n > 0 && wayland_message[n - 1] == '\n') wayland_message[n - 1] = '\0';
}

void say_wayland_message(const char* format, va_list args) {
  std::fputs("bevel: sdl driver: wayland: ", stderr);
  std::vfprintf(stderr, format, args);
}

using WaylandLogHandler = void (*)(const char*, va_list);
void set_wayland_log(WaylandLogHandler handler) {
  void* wayland = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
  if (wayland == nullptr) return;
  using SetHandler = void (*)(WaylandLogHandler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(wayland, "wl_log_set_handler_client"))) set(handler);
}

// Tries SDL's video back ends in SDL's order, leaving out the stand-ins. false with
// *error listing what each said.
bool open_real_display(std::string* error) {
  std::string tried;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string video = SDL_GetVideoDriver(i);
    if (is_stand_in(video)) continue;
    const bool wayland = video == "wayland";
    if (wayland) {
      wayland_message[0] = '\0';
      set_wayland_log(keep_wayland_message);
    }
    if (video == "x11") watch_x_errors();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, video.c_str());
    const bool opened = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (wayland) set_wayland_log(say_wayland_message);
    if (opened) return true;
    std::string why = SDL_GetError();
    if (wayland && wayland_message[0] != '\0') why += std::string(" (") + wayland_message + ")";
    tried += (tried.empty() ? "" : "; ") + video + ": " + why;
  }
  *error = "it cannot reach a display (" + tried + ")";
  return false;
}

}  // namespace

bool open_sdl_video(bool named_driver, std::string* error) {
  // SDL_VIDEODRIVER set by the user: theirs is the only one tried.
  const bool user_choice = SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr;
  if (user_choice) {
    if (asked_for("x11")) watch_x_errors();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      *error = std::string("it cannot reach a display: ") + SDL_GetError();
      return false;
    }
    const char* video = SDL_GetCurrentVideoDriver();
    if (video != nullptr && is_stand_in(video) && !(named_driver && asked_for(video))) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      *error = std::string("it cannot reach a display: SDL's ") + video + " video driver shows nothing";
      return false;
    }
  } else if (!open_real_display(error)) {
    return false;
  }
  if (is_video("x11")) watch_x_connection();
  return true;
}

void name_lost_display(SDL_Window* window) {
  Display* display = nullptr;
  if (!x11_display_of(window, &display)) return;
  using DisplayString = char* (*)(Display*);
  auto name = reinterpret_cast<DisplayString>(x11_function("XDisplayString"));
  if (name != nullptr) set_lost_display_line(name(display));
}

bool display_has_gpu(SDL_Window* window) {
  if (is_video("x11")) {
    // An X server that drives a GPU offers direct rendering (DRI3, or DRI2 on older
    // drivers); without it, GL in this process would be Mesa's llvmpipe, a thread a
    // core and ~90 MB for what a plain copy into the window does better.
    Display* display = nullptr;
    using QueryExtension = int (*)(Display*, const char*, int*, int*, int*);
    auto query = reinterpret_cast<QueryExtension>(x11_function("XQueryExtension"));
    if (!x11_display_of(window, &display) || query == nullptr) return false;
    int opcode = 0, event = 0, err = 0;
    return query(display, "DRI3", &opcode, &event, &err) || query(display, "DRI2", &opcode, &event, &err);
  }
  // The stand-ins have no GPU. Other back ends (Wayland, KMS/DRM) give a window no
  // surface of its own: SDL would make one out of a renderer anyway.
  const char* video = SDL_GetCurrentVideoDriver();
  return video != nullptr && !is_stand_in(video);
}

}  // namespace bevel::kit
