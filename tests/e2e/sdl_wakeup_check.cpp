// SDL wakes its event wait with a message to its window, sent on a second X
// connection of its own. Here that message reaches the server only after the window
// is gone, as it does now and then when a program ends on a close request while the
// server is busy: this connection holds the server (a grab) while SDL is woken, then
// ends the window and lets go. SDL's other connection then has a BadWindow error to
// read when it closes, at SDL's shut-down; the program must still end as it means to.
// Prints "ended" and exits 0 when it does.
//   bevel_test_sdl_wakeup   (under an X server: DISPLAY)
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <string>
#include <thread>

#include "kit/drivers/sdl/sdl_display.h"

int main() {
  std::string error;
  if (!bevel::kit::open_sdl_video(true, &error)) {
    std::fprintf(stderr, "bevel_test_sdl_wakeup: %s\n", error.c_str());
    return 2;
  }
  SDL_Window* window = SDL_CreateWindow("wakeup", 0, 0, 64, 64, 0);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    std::fprintf(stderr, "bevel_test_sdl_wakeup: no X11 window: %s\n", SDL_GetError());
    return 2;
  }
  Display* display = info.info.x11.display;
  XGrabServer(display);
  XSync(display, False);
  // The window's own events first, so that the wait below waits.
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
  }
  // Woken while it waits: the wake-up message is written on SDL's other connection,
  // which the server does not read while the grab lasts.
  std::thread pusher([] {
    SDL_Delay(100);
    SDL_Event woken{};
    woken.type = SDL_USEREVENT;
    SDL_PushEvent(&woken);
  });
  bool woken = false;
  for (int i = 0; i < 20 && !woken; ++i) woken = SDL_WaitEventTimeout(&event, 100) && event.type == SDL_USEREVENT;
  pusher.join();
  if (!woken) {
    std::fprintf(stderr, "bevel_test_sdl_wakeup: the wait never saw the event pushed to it\n");
    return 2;
  }
  SDL_DestroyWindow(window);
  XUngrabServer(display);
  XSync(display, False);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  std::puts("ended");
  return 0;
}
