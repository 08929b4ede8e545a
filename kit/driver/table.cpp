// The drivers this build offers, in the order the default choice tries them: a real
// display first, the memory driver last (it always opens).
#include "kit/driver/driver.h"

namespace bevel::kit {

extern const DriverEntry memory_driver_entry;
#ifdef __EMSCRIPTEN__
extern const DriverEntry web_driver_entry;
#else
extern const DriverEntry sdl_driver_entry;
extern const DriverEntry console_driver_entry;
extern const DriverEntry vnc_driver_entry;
#endif

namespace {

const DriverEntry* const kDrivers[] = {
#ifdef __EMSCRIPTEN__
    &web_driver_entry,
#else
    &sdl_driver_entry,
    &console_driver_entry,
    &vnc_driver_entry,
#endif
    &memory_driver_entry,
};

}  // namespace

DriverTable driver_table() { return {kDrivers, sizeof kDrivers / sizeof kDrivers[0]}; }

const DriverEntry* find_driver(std::string_view name) {
  for (const DriverEntry* e : driver_table()) {
    if (name == e->name) return e;
  }
  return nullptr;
}

const DriverEntry& fallback_driver() { return memory_driver_entry; }

}  // namespace bevel::kit
