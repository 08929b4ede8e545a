// The sdl driver's display: opening SDL's video on a display someone can see, ending
// the program at once when that display goes away, and telling whether it has a GPU.
#pragma once

#include <SDL.h>

#include <string>

namespace bevel::kit {

// Starts SDL's video on a real display (X11, Wayland, KMS/DRM...). SDL's stand-ins
// that show nothing and give no input (its "offscreen", "dummy" and "evdev" video drivers)
// count only when the user named them (SDL_VIDEODRIVER) and `named_driver` is set
// (BEVEL_DRIVER named sdl): the default choice never takes them. false with *error
// saying why, SDL's video then stopped again.
bool open_sdl_video(bool named_driver, std::string* error);

// Names the display of `window` in the line the program ends with when the display
// is lost (a killed server, a killed connection): see the handler in sdl_display.cpp.
void name_lost_display(SDL_Window* window);

// Whether presenting through SDL's renderer is worth it here: true where the display
// has a GPU, false where a renderer would only be Mesa's software rasteriser (an X
// server without DRI, such as Xvfb) or SDL's software one (the stand-ins).
bool display_has_gpu(SDL_Window* window);

}  // namespace bevel::kit
