// Where an installed bevel keeps its run-time files, seen from the running program:
// beside the program, where the bevel it was linked against was installed, and the
// folder bevel was configured to install into.
#include <unistd.h>
#ifndef __EMSCRIPTEN__
#include <elf.h>
#include <link.h>
#endif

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

#ifdef __EMSCRIPTEN__
std::vector<std::string> recorded_module_folders() { return {}; }
#else
namespace {

// The run path (DT_RUNPATH, else DT_RPATH) of the program's own file: the first
// object dl_iterate_phdr reports. The dynamic loader may have rebased the string
// table's address in place or not; an address below the load bias is not rebased.
int read_run_path(dl_phdr_info* info, size_t, void* out) {
  const ElfW(Dyn)* dynamic = nullptr;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
      dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
  }
  if (dynamic == nullptr) return 1;
  ElfW(Addr) strtab = 0;
  ElfW(Xword) runpath = 0, rpath = 0;
  bool has_runpath = false, has_rpath = false;
  for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
    if (d->d_tag == DT_STRTAB) strtab = d->d_un.d_ptr;
    if (d->d_tag == DT_RUNPATH) runpath = d->d_un.d_val, has_runpath = true;
    if (d->d_tag == DT_RPATH) rpath = d->d_un.d_val, has_rpath = true;
  }
  if (strtab == 0 || !(has_runpath || has_rpath)) return 1;
  if (strtab < info->dlpi_addr) strtab += info->dlpi_addr;
  *static_cast<std::string*>(out) = reinterpret_cast<const char*>(strtab) + (has_runpath ? runpath : rpath);
  return 1;  // the program is the first object: stop there
}

}  // namespace

std::vector<std::string> recorded_module_folders() {
  std::string path;
  dl_iterate_phdr(read_run_path, &path);
  const std::string origin = program_folder();
  std::vector<std::string> folders;
  size_t from = 0;
  while (from <= path.size()) {
    size_t to = path.find(':', from);
    if (to == std::string::npos) to = path.size();
    std::string folder = path.substr(from, to - from);
    for (const char* name : {"$ORIGIN", "${ORIGIN}"}) {
      const size_t at = folder.find(name);
      if (at != std::string::npos) folder.replace(at, std::strlen(name), origin);
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.size() > 6 && folder.ends_with("/bevel")) add_once(folders, folder);
    from = to + 1;
  }
  return folders;
}
#endif

}  // namespace kit

std::vector<std::string> installed_data_folders() {
  std::vector<std::string> folders;
  const std::string program = kit::program_folder();
  if (!program.empty()) add_once(folders, program + "/" BEVEL_DATA_DIR_FROM_BINDIR);
  for (const std::string& modules : kit::recorded_module_folders())
    add_once(folders, modules + "/" BEVEL_DATA_DIR_FROM_MODULE_DIR);
  add_once(folders, BEVEL_DATA_DIR_INSTALLED);
  return folders;
}

}  // namespace bevel
