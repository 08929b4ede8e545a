// Loading a driver module: finding bevel-driver-NAME.so, checking that it was built
// for this kit, and handing it the kit's services.
#include "kit/driver/driver_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "kit/core/install_paths.h"
#include "kit/core/screen.h"

namespace bevel::kit {
namespace {

void end_program(int status, const std::string& message) { kit_end_program(status, message); }

const DriverServices& services() {
  static const DriverServices s = {
      kit_post_motion, kit_post_button,      kit_post_key, kit_frame,  kit_palette, kit_pointer_shape,
      end_program,     MouseGetCursorState, GrNumColors,
  };
  return s;
}

std::vector<std::string> module_folders() {
  const std::string named = file_setting("BEVEL_DRIVER_DIR");
  if (!named.empty()) return {named};
  std::vector<std::string> folders;
  auto add = [&folders](const std::string& folder) {
    const std::string tidy = std::filesystem::path(folder).lexically_normal().string();
    if (std::find(folders.begin(), folders.end(), tidy) == folders.end()) folders.push_back(tidy);
  };
  const std::string program = program_folder();
  if (!program.empty()) add(program + "/" BEVEL_MODULE_DIR_FROM_BINDIR);
  for (const std::string& f : recorded_module_folders()) add(f);
  add(BEVEL_MODULE_DIR_INSTALLED);
  return folders;
}

std::string module_file(const char* name) { return std::string("bevel-driver-") + name + ".so"; }

const DriverEntry* open_module(const char* name, std::string* error) {
  const std::string file = module_file(name);
  std::string path, searched;
  for (const std::string& folder : module_folders()) {
    const std::string candidate = folder + "/" + file;
    if (access(candidate.c_str(), F_OK) == 0) {
      path = candidate;
      break;
    }
    searched += (searched.empty() ? "" : ", ") + folder;
  }
  if (path.empty()) {
    *error = "its module " + file + " is in none of " + searched + " (BEVEL_DRIVER_DIR names another folder)";
    return nullptr;
  }
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    *error = "its module cannot be loaded: " + std::string(why != nullptr ? why : path);
    return nullptr;
  }
  const auto* abi = static_cast<const char*>(dlsym(handle, kDriverModuleAbiSymbol));
  auto entry_of = reinterpret_cast<DriverModuleEntryFunction>(dlsym(handle, kDriverModuleEntrySymbol));
  if (abi == nullptr || entry_of == nullptr) {
    *error = "its module " + path + " is not a bevel driver module (it lacks " + kDriverModuleEntrySymbol + ")";
    return nullptr;
  }
  if (std::strcmp(abi, BEVEL_DRIVER_MODULE_ABI) != 0) {
    *error = "its module " + path + " was built for bevel " + abi + ", not for this program's " +
             BEVEL_DRIVER_MODULE_ABI;
    return nullptr;
  }
  const DriverEntry* entry = entry_of(&services());
  if (entry == nullptr || std::strcmp(entry->name, name) != 0) {
    *error = "its module " + path + " holds another driver";
    return nullptr;
  }
  return entry;
}

struct LoadedModule {
  std::string name;
  const DriverEntry* entry;
  std::string error;
};

}  // namespace

const DriverEntry* load_driver_module(const char* name, std::string* error) {
  // One load per module and run, failed or not: the answer cannot change.
  static std::vector<LoadedModule> loaded;
  for (const LoadedModule& m : loaded) {
    if (m.name == name) {
      if (m.entry == nullptr) *error = m.error;
      return m.entry;
    }
  }
  LoadedModule m{name, nullptr, {}};
  m.entry = open_module(name, &m.error);
  if (m.entry == nullptr) *error = m.error;
  loaded.push_back(m);
  return m.entry;
}

bool module_driver_available(const char* name) {
  std::string error;
  const DriverEntry* entry = load_driver_module(name, &error);
  return entry != nullptr && entry->available();
}

std::unique_ptr<Driver> make_module_driver(const char* name, const DriverOptions& options, std::string* error) {
  const DriverEntry* entry = load_driver_module(name, error);
  return entry != nullptr ? entry->create(options, error) : nullptr;
}

}  // namespace bevel::kit
