// Loading a driver module: finding bevel-driver-NAME.so, checking that it was built
// for this kit, and handing it the kit's services.
#include "kit/driver/driver_module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "kit/core/install_paths.h"
#include "kit/core/screen.h"
#include "kit/driver/module_abi.h"

namespace bevel::kit {
namespace {

// The slot's plain function type is met by this forwarding function; modules count on the call not
// returning, as DriverServices declares.
void end_program(int status, const std::string& message) { kit_end_program(status, message); }

const DriverServices& services() {
  // Filled by position, so the order must follow the fields of DriverServices. The compiler
  // catches most swaps, but post_motion and post_key have the same type and would trade places
  // unnoticed. Static, because modules keep the pointer.
  static const DriverServices s = {
      kit_post_motion, kit_post_button,      kit_post_key, kit_frame,  kit_palette, kit_pointer_shape,
      end_program,     MouseGetCursorState, GrNumColors, kit_stop_requested,
  };
  return s;
}

// The result is in search order. A folder named by the setting is returned alone, so a module
// missing there is not picked up from an install.
std::vector<std::string> module_folders() {
  const std::string named = file_setting("BEVEL_DRIVER_DIR");
  if (!named.empty()) return {named};
  std::vector<std::string> folders;
  auto add = [&folders](const std::string& folder) {
    // Normalising works on the text alone, so /opt/kit/bin/../lib/bevel becomes /opt/kit/lib/bevel
    // and matches the same folder found another way. A repeat keeps its first, higher place and
    // shows once in the error's list.
    const std::string tidy = std::filesystem::path(folder).lexically_normal().string();
    if (std::find(folders.begin(), folders.end(), tidy) == folders.end()) folders.push_back(tidy);
  };
  const std::string program = program_folder();
  if (!program.empty()) add(program + "/" BEVEL_MODULE_DIR_FROM_BINDIR);
  for (const std::string& f : recorded_module_folders()) add(f);
  add(BEVEL_MODULE_DIR_INSTALLED);
  return folders;
}

// An ELF field of `size` bytes at `p`, in the file's own byte order.
uint64_t elf_field(const uint8_t* p, int size, bool big_endian) {
  uint64_t v = 0;
  // Byte i of the value, counted from the lowest, comes from p[i] or from the far end: bytes 01 02
  // give 0x0201 little-endian and 0x0102 big-endian.
  for (int i = 0; i < size; ++i) v |= uint64_t{p[big_endian ? size - 1 - i : i]} << (8 * i);
  return v;
}

// A short read counts as failure, so callers never decode bytes that were not filled.
bool read_at(int fd, void* into, size_t bytes, off_t at) {
  return ::pread(fd, into, bytes, at) == static_cast<ssize_t>(bytes);
}

// What is wrong with the module file, or empty. Mapping a file shorter than its load
// segments ends the process by SIGBUS at the first touch of the missing pages, and
// opening a FIFO blocks: only a regular file whose size covers every load segment
// goes to the dynamic loader, which judges the rest. The open never blocks.
std::string module_file_problem(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::string("cannot be opened: ") + std::strerror(errno);
  struct stat st {};
  std::string problem;
  uint8_t head[64] = {};
  if (::fstat(fd, &st) != 0) {
    problem = std::string("cannot be read: ") + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    problem = S_ISDIR(st.st_mode) ? "is a directory" : S_ISFIFO(st.st_mode) ? "is a FIFO, not a regular file"
                                                                            : "is not a regular file";
  } else if (read_at(fd, head, 16, 0) && std::memcmp(head, "\x7f" "ELF", 4) == 0) {
    // Bytes 4 and 5 of the ELF identification give the class (2 is 64-bit) and the byte order (2
    // is big-endian). Every later offset depends on the class. A file without the ELF magic gets
    // no problem here and is left to dlopen to refuse.
    const bool wide = head[4] == 2, big = head[5] == 2;
    const int word = wide ? 8 : 4;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    // The furthest file byte known to be required, starting with the header itself: 64 bytes, or
    // 52 in a 32-bit file. It only grows from here.
    uint64_t needed = wide ? 64 : 52;
    if (size >= needed && read_at(fd, head, needed, 0)) {
      const uint64_t phoff = elf_field(head + (wide ? 32 : 28), word, big);
      const uint64_t phentsize = elf_field(head + (wide ? 54 : 42), 2, big);
      const uint64_t phnum = elf_field(head + (wide ? 56 : 44), 2, big);
      // The program header table must be present too: at offset 64 with 9 entries of 56 bytes it
      // ends at 568.
      needed = std::max(needed, phoff + phentsize * phnum);
      // The walk stops once something required lies past the end of the file, so the size reported
      // is the first shortfall found, not always the full one. Entries smaller than the structure
      // read below are not walked.
      for (uint64_t i = 0; i < phnum && needed <= size && phentsize >= (wide ? 56u : 32u); ++i) {
        uint8_t ph[56];
        if (!read_at(fd, ph, wide ? 56 : 32, static_cast<off_t>(phoff + i * phentsize))) break;
        if (elf_field(ph, 4, big) != 1) continue;  // PT_LOAD
        const uint64_t offset = elf_field(ph + (wide ? 8 : 4), word, big);
        const uint64_t filesz = elf_field(ph + (wide ? 32 : 16), word, big);
        // The size in the file counts, not the size in memory, since the zero-filled tail of a
        // segment has no bytes in the file. Offset 4096 with 2000 bytes needs 6096, so a file of
        // 5000 is cut short.
        needed = std::max(needed, offset + filesz);
      }
    }
    if (needed > size)
      problem = "is cut short: " + std::to_string(size) + " bytes of the " + std::to_string(needed) +
                " it needs (reinstall it)";
  }
  ::close(fd);
  return problem;
}

std::string module_file(const char* name) { return std::string("bevel-driver-") + name + ".so"; }

const DriverEntry* open_module(const char* name, std::string* error) {
  const std::string file = module_file(name);
  std::string path, searched;
  for (const std::string& folder : module_folders()) {
    const std::string candidate = folder + "/" + file;
    // Only existence is tested: a damaged or unreadable module in an earlier folder ends in an
    // error and does not give way to a good one further on.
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
  // Must come before dlopen, which maps the file.
  if (std::string problem = module_file_problem(path); !problem.empty()) {
    *error = "its module " + path + " " + problem;
    return nullptr;
  }
  // RTLD_NOW makes an unresolved function fail here, with a message, instead of at its first call
  // in mid-run. RTLD_LOCAL keeps the module's symbols from resolving those of libraries loaded
  // later.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    *error = "its module cannot be loaded: " + std::string(why != nullptr ? why : path);
    return nullptr;
  }
  // The symbol is a char array, so its address is already the text; the entry symbol is a function
  // and is not called yet.
  const auto* abi = static_cast<const char*>(dlsym(handle, kDriverModuleAbiSymbol));
  auto entry_of = reinterpret_cast<DriverModuleEntryFunction>(dlsym(handle, kDriverModuleEntrySymbol));
  if (abi == nullptr || entry_of == nullptr) {
    *error = "its module " + path + " is not a bevel driver module (it lacks " + kDriverModuleEntrySymbol + ")";
    return nullptr;
  }
  // Compared before any kit function of the module is called, because the entry and the Driver
  // objects behind it are usable only if both sides agree on their layout.
  if (std::strcmp(abi, BEVEL_DRIVER_MODULE_ABI) != 0) {
    // A module of an older kit holds its version here: shown as it stands, cut short.
    *error = "its module " + path + " was built for another driver interface (module: " +
             std::string(abi, strnlen(abi, 80)) + "; this program: " BEVEL_DRIVER_MODULE_ABI
             "): build it again with this kit";
    return nullptr;
  }
  const DriverEntry* entry = entry_of(&services());
  // The file name proves nothing: a module copied or renamed to another driver's name is refused
  // here.
  if (entry == nullptr || std::strcmp(entry->name, name) != 0) {
    *error = "its module " + path + " holds another driver";
    return nullptr;
  }
  return entry;
}

// A null entry marks a load that failed, and error then holds the reason to repeat.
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
  // Failures are recorded as well, so a second request repeats the first message without searching
  // the folders again.
  loaded.push_back(m);
  return m.entry;
}

// The reason for a failed load is dropped here, but a later make_module_driver gets it from the
// record. Only the load is remembered: the entry's own available() is asked on each call.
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
