// Which driver runs the display: the one BEVEL_DRIVER names, else the first of the
// table that is available here, else the memory driver. A display the default choice
// found but could not use is said in one line before it goes on without it: a run
// on the memory driver shows nothing, and must not look like one that did.
#include <cstdio>

#include "kit/core/screen.h"
#include "kit/driver/mirrored_driver.h"

namespace bevel::kit {
namespace {

Driver* active = nullptr;

struct DriverHolder {
  std::unique_ptr<Driver> driver;
  const DriverEntry* entry = nullptr;  // the table's entry that made it; null for a test's own
  // Static destruction: the picture of a run that never went back to text mode
  // still reaches BEVEL_SHOT, and the display is given back before the driver goes.
  ~DriverHolder() {
    if (driver != nullptr) leave_graphics(true);
    active = nullptr;
  }
};

DriverHolder& holder() {
  register_run_end();  // first: at exit it runs after the holder has left graphics mode
  static DriverHolder h;
  return h;
}

std::unique_ptr<Driver> make_fallback(const DriverOptions& o) {
  std::string error;
  const DriverEntry& e = fallback_driver();
  auto d = e.create(o, &error);
  if (d == nullptr) fatal(1, "bevel: " + error);
  return d;
}

// mirror=vnc: the vnc driver beside the chosen one, with the mirror's words.
std::unique_ptr<Driver> with_mirror(std::unique_ptr<Driver> d, const DriverOptions& o) {
  if (!o.mirror_vnc) return d;
  const DriverEntry* vnc = find_driver("vnc");
  DriverOptions mirror = o;
  mirror.name = "vnc";
  mirror.input_path.clear();
  std::string error;
  auto m = vnc != nullptr ? vnc->create(mirror, &error) : nullptr;
  if (vnc == nullptr) error = "this build has no vnc driver";
  if (m == nullptr) fatal(1, "bevel: BEVEL_DRIVER asks for mirror=vnc, but " + error);
  return make_mirrored_driver(std::move(d), std::move(m), !o.vnc.view_only);
}

std::unique_ptr<Driver> choose_driver(const DriverOptions& o, const DriverEntry** chosen) {
  std::string error;
  if (!o.name.empty()) {
    const DriverEntry* named = find_driver(o.name);
    *chosen = named;
    if (named == &fallback_driver()) return make_fallback(o);
    auto d = named->create(o, &error);
    if (d == nullptr) fatal(1, "bevel: BEVEL_DRIVER names the " + o.name + " driver, but " + error);
    return d;
  }
  for (const DriverEntry* e : driver_table()) {
    if (e == &fallback_driver() || !e->available()) continue;
    if (auto d = e->create(o, &error)) {
      *chosen = e;
      return d;
    }
    std::fprintf(stderr, "bevel: the %s driver cannot start: %s; it is not used\n", e->name, error.c_str());
  }
  *chosen = &fallback_driver();
  return make_fallback(o);
}

}  // namespace

Driver& driver() {
  if (active == nullptr) {
    DriverHolder& h = holder();
    const DriverOptions o = options_for_new_driver();
    h.driver = with_mirror(choose_driver(o, &h.entry), o);
    active = h.driver.get();
  }
  return *active;
}

Driver* driver_if_made() { return active; }

bool fall_back_to_memory(const std::string& why) {
  DriverHolder& h = holder();
  if (active == nullptr || !driver_options().name.empty() || h.entry == &fallback_driver()) return false;
  std::fprintf(stderr, "bevel: the %s driver cannot show the picture: %s; running on the %s driver, which shows nothing\n",
               active->name(), why.c_str(), fallback_driver().name);
  const DriverOptions o = options_for_new_driver();
  h.driver = with_mirror(make_fallback(o), o);
  h.entry = &fallback_driver();
  active = h.driver.get();
  return true;
}

void kit_use_driver(std::unique_ptr<Driver> d) {
  leave_graphics(false);
  DriverHolder& h = holder();
  h.driver = std::move(d);
  h.entry = nullptr;
  active = h.driver.get();
}

}  // namespace bevel::kit
