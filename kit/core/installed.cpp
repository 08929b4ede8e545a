// Where an installed bevel keeps its run-time files, seen from the running program:
// beside the program, where the bevel it was linked against was installed, and the
// folder bevel was configured to install into.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bevel/kit.h"
#include "kit/core/install_paths.h"

namespace bevel {
namespace {

void add_once(std::vector<std::string>& folders, const std::string& folder) {
  if (folder.empty()) return;
  const std::string tidy = std::filesystem::path(folder).lexically_normal().string();
  for (const std::string& f : folders)
    if (f == tidy) return;
  folders.push_back(tidy);
}

}  // namespace

namespace kit {

std::string program_folder() {
#ifdef __EMSCRIPTEN__
  return {};
#else
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  path[n] = '\0';
  char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return {};
  *slash = '\0';
  return path;
#endif
}

}  // namespace kit

std::vector<std::string> installed_data_folders() {
  std::vector<std::string> folders;
  const std::string program = kit::program_folder();
  if (!program.empty()) add_once(folders, program + "/" BEVEL_DATA_DIR_FROM_BINDIR);
  add_once(folders, BEVEL_DATA_DIR_INSTALLED);
  return folders;
}

}  // namespace bevel
