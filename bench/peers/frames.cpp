/*
 * Puts the kit on the screen a benchmark case asks for, changing driver or mode only when the
 * current one does not match. The functions share sdl_driver, which is null unless the sdl screen
 * is in use.
 */
#include "bench/peers/frames.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "bevel/kit.h"
#include "kit/test_support.h"

namespace bevel::bench {
namespace {

// Not owned: the kit holds the driver, so this is cleared whenever the kit is told to drop it.
kit::Driver* sdl_driver = nullptr;  // the kit's driver while the sdl screen is in use
SdlPath sdl_path = SdlPath::surface;

}  // namespace

bool use_memory_screen(int mode) {
  if (sdl_driver != nullptr) {
    kit::kit_use_driver(nullptr);
    sdl_driver = nullptr;
  }
  if (!GrInGraphicsMode() || GrCurrentMode() != mode) GrSetMode(mode);
  // Asked again after the switch, so a mode that did not take effect gives false.
  return GrInGraphicsMode() && GrCurrentMode() == mode;
}

bool use_memory_screen(int width, int height, int colors) {
  if (sdl_driver != nullptr) {
    kit::kit_use_driver(nullptr);
    sdl_driver = nullptr;
  }
  // Compares size and colours, since mode 6 is used here for every size.
  if (!GrInGraphicsMode() || GrScreenX() != width || GrScreenY() != height || GrNumColors() != colors)
    GrSetMode(6, width, height, colors);
  return GrInGraphicsMode() && GrScreenX() == width && GrScreenY() == height && GrNumColors() == colors;
}

kit::Driver* use_sdl_screen(SdlPath path, int width, int height, int colors) {
  if (sdl_driver != nullptr && sdl_path == path && GrScreenX() == width && GrScreenY() == height &&
      GrNumColors() == colors)
    return sdl_driver;
  if (sdl_driver != nullptr) {
    kit::kit_use_driver(nullptr);
    sdl_driver = nullptr;
  }
  // The driver reads SDL's own setting for the choice when its window opens.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, path == SdlPath::texture ? "1" : "0");
  sdl_path = path;
  kit::DriverOptions options;
  options.name = "sdl";
  std::string error;
  const kit::DriverEntry* sdl = kit::find_driver("sdl");
  auto driver = sdl != nullptr ? sdl->create(options, &error) : nullptr;
  // A failure leaves sdl_driver null, so the next call tries again.
  if (!driver) {
    std::fprintf(stderr, "bench: no sdl driver: %s\n", error.c_str());
    return nullptr;
  }
  // Taken before the move empties the unique_ptr.
  kit::Driver* raw = driver.get();
  kit::kit_use_driver(std::move(driver));
  sdl_driver = raw;
  GrSetMode(6, width, height, colors);
  return sdl_driver;
}

}  // namespace bevel::bench
