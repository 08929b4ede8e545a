#include "bench/peers/frames.h"

#include <cstdio>
#include <cstdlib>

#include "kit/driver.h"
#include "bevel/kit.h"

namespace bevel::bench {
namespace {

kit::Driver* sdl_driver = nullptr;  // the kit's driver while the sdl screen is in use

}  // namespace

bool use_memory_screen(int mode) {
  if (sdl_driver != nullptr) {
    kit::kit_use_driver(nullptr);
    sdl_driver = nullptr;
  }
  if (!GrInGraphicsMode() || GrCurrentMode() != mode) GrSetMode(mode);
  return GrInGraphicsMode() && GrCurrentMode() == mode;
}

kit::Driver* use_sdl_screen() {
#ifdef BEVEL_HAVE_SDL
  if (sdl_driver != nullptr) return sdl_driver;
  kit::DriverOptions options;
  options.name = "sdl";
  auto driver = kit::make_sdl_driver(options);
  if (!driver) return nullptr;
  kit::Driver* raw = driver.get();
  kit::kit_use_driver(std::move(driver));
  sdl_driver = raw;
  GrSetMode(6);
  return sdl_driver;
#else
  return nullptr;
#endif
}

}  // namespace bevel::bench
