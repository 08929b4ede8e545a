#include "common/whole_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace bevel::files {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The temporary files open now, for a signal handler to remove: a slot is filled
// before it is marked used and freed by clearing the mark, with the ending signals
// blocked, so a handler sees whole names only.
struct TempSlot {
  volatile sig_atomic_t used;
  char name[PATH_MAX + 16];
};
constinit TempSlot g_temps[8] = {};

class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kEndingSignals) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

void remember_temp(const std::string& name) {
  if (name.size() >= sizeof g_temps[0].name) return;
  for (TempSlot& slot : g_temps) {
    if (slot.used) continue;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.used = 1;
    return;
  }
}

void forget_temp(const std::string& name) {
  for (TempSlot& slot : g_temps) {
    if (slot.used && name == slot.name) slot.used = 0;
  }
}

const char* refused_type(mode_t mode, bool devices) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISCHR(mode) && devices) return nullptr;
  if (S_ISDIR(mode)) return "is a directory";
  if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
  if (S_ISSOCK(mode)) return "is a socket, not a regular file";
  if (S_ISCHR(mode)) return "is a character device, not a regular file";
  return "is a device, not a regular file";
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The kernel's own rule for links in shared folders (protected_symlinks): a link in a
// sticky folder writable by all is followed only when it belongs to this user or to
// the folder's owner.
bool link_may_be_followed(const std::string& path, const struct stat& link) {
  struct stat folder;
  if (::stat(folder_of(path).c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

std::string cause(int err) { return std::strerror(err != 0 ? err : EIO); }

// The permissions a new file gets: those of the file it replaces, else 0666 less the
// umask.
mode_t new_file_mode(const Target& t) {
  if (t.exists) return t.st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Syncs the folder that holds `path`, so that the rename survives a crash. Folders
// that cannot be synced (some file systems refuse) are taken as they are.
bool sync_folder(const std::string& path, int* err) {
  const int fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  if (!ok) *err = errno;
  ::close(fd);
  return ok;
}

}  // namespace

bool resolve_output(const std::string& path, bool devices, bool in_place, Target* target, std::string* error) {
  *target = Target{};
  if (path.empty()) {
    *error = "no file name";
    return false;
  }
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT && path.back() == '/') {
      *error = "names a folder, not a file";
      return false;
    }
    if (errno != ENOENT || ::access(folder_of(path).c_str(), W_OK | X_OK) != 0) {
      *error = cause(errno);
      return false;
    }
    target->path = path;
    return true;
  }
  target->path = path;
  if (S_ISLNK(st.st_mode)) {
    if (!link_may_be_followed(path, st)) {
      *error = "is a symbolic link in a shared folder that belongs to another user; not followed";
      return false;
    }
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
      *error = errno == ENOENT ? "is a symbolic link to a file that does not exist" : cause(errno);
      return false;
    }
    target->path = resolved;
    if (::stat(resolved, &st) != 0) {
      *error = cause(errno);
      return false;
    }
  }
  if (const char* why = refused_type(st.st_mode, devices)) {
    *error = why;
    return false;
  }
  // The rename would replace a file its owner keeps from us.
  if (::access(target->path.c_str(), W_OK) != 0) {
    *error = cause(errno);
    return false;
  }
  target->exists = true;
  target->device = S_ISCHR(st.st_mode);
  if (!in_place && !target->device && ::access(folder_of(target->path).c_str(), W_OK | X_OK) != 0) {
    *error = cause(errno);
    return false;
  }
  target->st = st;
  return true;
}

bool file_key(const std::string& path, FileKey* key) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    *key = FileKey{st.st_dev, st.st_ino, {}};
    return true;
  }
  // A new name: the folder it would be made in, and the name, links in the folder's
  // path followed.
  char folder[PATH_MAX];
  if (::realpath(folder_of(path).c_str(), folder) == nullptr || ::stat(folder, &st) != 0) return false;
  *key = FileKey{st.st_dev, st.st_ino, base_of(path)};
  return true;
}

bool WholeFile::open(const std::string& path, std::string* error, Devices devices) {
  discard();
  failed_ = false;
  errno_ = 0;
  Target t;
  if (!resolve_output(path, devices == Devices::written_in_place, false, &t, error)) return false;
  target_ = t.path;
  in_place_ = t.device;
  if (in_place_) {
    // O_NONBLOCK: a FIFO put in its place since the check must not block the open.
    const int fd = ::open(t.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
      *error = fd < 0 ? cause(errno) : "is not a character device any more";
      if (fd >= 0) ::close(fd);
      return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) ::close(fd);
    if (file_ == nullptr) *error = cause(errno);
    return file_ != nullptr;
  }
  std::string temp = folder_of(t.path) + "/." + base_of(t.path) + ".XXXXXX";
  int fd;
  {
    SignalsHeld held;
    fd = ::mkstemp(temp.data());
    if (fd >= 0) remember_temp(temp);
  }
  if (fd < 0) {
    *error = cause(errno);
    return false;
  }
  temp_ = temp;
  ::fchmod(fd, new_file_mode(t));
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    *error = cause(errno);
    ::close(fd);
    discard();
    return false;
  }
  return true;
}

bool WholeFile::write(const void* data, size_t size) {
  if (file_ == nullptr || failed_) return false;
  if (size > 0 && std::fwrite(data, 1, size, file_) != size) {
    failed_ = true;
    errno_ = errno != 0 ? errno : EIO;
  }
  return !failed_;
}

bool WholeFile::commit(std::string* error) {
  if (file_ == nullptr) {
    *error = "the file is not open";
    return false;
  }
  errno = 0;
  bool ok = !failed_ && std::fflush(file_) == 0 && std::ferror(file_) == 0;
  int err = failed_ ? errno_ : errno;
  // A device cannot be synced (a terminal refuses): only files are.
  if (ok && !in_place_ && ::fsync(::fileno(file_)) != 0) ok = false, err = errno;
  if (std::fclose(file_) != 0 && ok) ok = false, err = errno;
  file_ = nullptr;
  if (ok && !in_place_) {
    SignalsHeld held;
    if (::rename(temp_.c_str(), target_.c_str()) == 0) {
      forget_temp(temp_);
      temp_.clear();
    } else {
      ok = false, err = errno;
    }
  }
  if (ok && !in_place_) ok = sync_folder(target_, &err);
  if (!ok) {
    *error = cause(err);
    discard();
  }
  return ok;
}

void WholeFile::discard() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) {
    SignalsHeld held;
    ::unlink(temp_.c_str());
    forget_temp(temp_);
  }
  temp_.clear();
}

void remove_temporary_files() {
  for (TempSlot& slot : g_temps) {
    if (slot.used) ::unlink(slot.name);
  }
}

namespace {

void end_by_signal(int sig) {
  remove_temporary_files();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

void end_cleanly_on_signals() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = end_by_signal;
  for (int sig : kEndingSignals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) ::sigaction(sig, &action, nullptr);
  }
  struct sigaction old {};
  if (::sigaction(SIGXFSZ, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace bevel::files
