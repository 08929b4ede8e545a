// The memory driver: no display. Input comes from the script named by BEVEL_INPUT,
// with time stamps it makes up itself, so every run of a script is the same.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <string>

#include "kit/driver/driver.h"
#include "kit/input/input_script.h"
#include "kit/core/quoted.h"

namespace bevel::kit {
namespace {

// Each scripted event takes this long on the made-up clock.
constexpr int64_t kEventTicks = 10;
// A program that only polls once the script has ended would spin for ever; after this
// many empty polls in a row it is ended like one that waits.
constexpr int kMaxIdlePolls = 1'000'000;

class MemoryDriver final : public Driver {
 public:
  // With no script there is no mouse. false with *error when the script named
  // cannot be read.
  bool load_script(const std::string& path, std::string* error) {
    if (path.empty()) return true;
    path_ = path;
    have_script_ = true;
    return load(path_, error);
  }

  const char* name() const override { return "memory"; }
  bool open(const GrFrame&, std::string*) override { return true; }
  void close() override {}
  bool has_mouse() override { return have_script_; }
  void present() override {}
  void palette_changed() override {}

  void pump(int timeout_ms) override {
    int64_t budget = timeout_ms < 0 ? -1 : timeout_ms;
    // A poll still lets a tick of script time pass, so a polling loop gets through
    // a scripted wait.
    if (budget == 0) budget = 1;
    while (next_ < script_.size()) {
      ScriptEvent& e = script_[next_];
      if (e.kind == ScriptEvent::Kind::wait) {
        int64_t step = budget < 0 ? e.ms : std::min<int64_t>(budget, e.ms);
        clock_ += step;
        e.ms -= static_cast<int>(step);
        if (budget >= 0) budget -= step;
        if (e.ms == 0) ++next_;
        if (budget == 0) return;
        continue;
      }
      ++next_;
      deliver(e);
      idle_polls_ = 0;
      return;
    }
    if (timeout_ms >= 0 && ++idle_polls_ < kMaxIdlePolls) return;
    kit_end_program(2, have_script_ ? "bevel: input script " + escaped(path_) + " ran out while the program waits for input"
                                    : "bevel: no input script (BEVEL_INPUT) while the program waits for input");
  }

 private:
  bool load(const std::string& path, std::string* error) {
    const std::string what = "input script " + escaped(path) + ": ";
    std::FILE* f = open_regular(path, what, error);
    if (f == nullptr) return false;
    std::string text;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() <= kMaxScriptBytes) text.append(buf, n);
    bool failed = std::ferror(f) != 0;
    int why = errno;
    std::fclose(f);
    if (failed) {
      *error = what + "cannot read: " + std::strerror(why);
      return false;
    }
    if (text.size() > kMaxScriptBytes) {
      *error = what + "larger than " + std::to_string(kMaxScriptBytes >> 20) + " MiB";
      return false;
    }
    ScriptError bad;
    if (!parse_input_script(text, &script_, &bad)) {
      *error = "input script " + escaped(path) + ", line " + std::to_string(bad.line) + ": " + bad.what;
      return false;
    }
    return true;
  }

  // Opens the script for reading, refusing anything but a regular file: a FIFO would
  // block the start of the program until some other process writes to it.
  static std::FILE* open_regular(const std::string& path, const std::string& what, std::string* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
      *error = what + "cannot open: " + std::strerror(errno);
      return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      const char* type = S_ISDIR(st.st_mode) ? "a directory" : S_ISFIFO(st.st_mode) ? "a FIFO" : "a device or socket";
      *error = what + "not a regular file (BEVEL_INPUT names " + type + ")";
      ::close(fd);
      return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (f == nullptr) {
      *error = what + "cannot open: " + std::strerror(errno);
      ::close(fd);
    }
    return f;
  }

  // Events carry the low 32 bits of the clock, which itself never wraps.
  int32_t event_time() const { return static_cast<int32_t>(static_cast<uint32_t>(clock_)); }

  void deliver(const ScriptEvent& e) {
    const int32_t time = event_time();
    switch (e.kind) {
      case ScriptEvent::Kind::move: kit_post_motion(e.x, e.y, time); break;
      case ScriptEvent::Kind::press: kit_post_button(e.x, e.y, e.button, true, time); break;
      case ScriptEvent::Kind::release: kit_post_button(e.x, e.y, e.button, false, time); break;
      case ScriptEvent::Kind::key: kit_post_key(e.key, 0, time); break;
      case ScriptEvent::Kind::close: kit_end_program(0, "");
      case ScriptEvent::Kind::wait: break;
    }
    clock_ += kEventTicks;
  }

  std::string path_;
  bool have_script_ = false;
  std::vector<ScriptEvent> script_;
  size_t next_ = 0;
  int64_t clock_ = 0;  // milliseconds; 600 hour-long waits are far from its end
  int idle_polls_ = 0;
};

std::unique_ptr<Driver> make_memory_driver(const DriverOptions& options, std::string* error) {
  auto d = std::make_unique<MemoryDriver>();
  if (!d->load_script(options.input_path, error)) return nullptr;
  return d;
}

bool memory_available() { return true; }

}  // namespace

extern const DriverEntry memory_driver_entry = {"memory", memory_available, make_memory_driver};

}  // namespace bevel::kit
