#include "kit/capture/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kit/core/quoted.h"

namespace bevel::kit {
namespace {

// What a file of this type is, for a refusal; null for a type that may be written.
const char* refused_type(mode_t mode, bool devices_allowed) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISCHR(mode) && devices_allowed) return nullptr;
  if (S_ISDIR(mode)) return "is a directory";
  if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
  if (S_ISSOCK(mode)) return "is a socket, not a regular file";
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

// The permissions a file made now gets: those of the file it replaces, else the
// usual 0666 less the process's umask.
mode_t new_file_mode(const struct stat* replaced) {
  if (replaced != nullptr) return replaced->st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool WholeFile::open(const std::string& path, std::string* error) {
  discard();
  if (path.empty()) {
    *error = "no file name";
    return false;
  }
  struct stat target;
  const bool exists = ::stat(path.c_str(), &target) == 0;
  if (!exists && path.back() == '/') {
    *error = "names a folder, not a file";
    return false;
  }
  if (!exists && errno != ENOENT) {
    *error = std::strerror(errno);
    return false;
  }
  if (exists) {
    if (const char* why = refused_type(target.st_mode, false)) {
      *error = why;
      return false;
    }
    // The rename would replace a file its owner keeps from us.
    if (::access(path.c_str(), W_OK) != 0) {
      *error = std::strerror(errno);
      return false;
    }
  }
  std::string temp = folder_of(path) + "/." + base_of(path) + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  ::fchmod(fd, new_file_mode(exists ? &target : nullptr));
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    *error = std::strerror(errno);
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  path_ = path;
  temp_ = temp;
  return true;
}

bool WholeFile::commit(std::string* error) {
  if (file_ == nullptr) {
    *error = "not open";
    return false;
  }
  const bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0;
  int why = errno;
  const bool closed = std::fclose(file_) == 0;
  if (written && !closed) why = errno;
  file_ = nullptr;
  if (written && closed && ::rename(temp_.c_str(), path_.c_str()) == 0) {
    temp_.clear();
    return true;
  }
  if (written && closed) why = errno;
  *error = std::strerror(why != 0 ? why : EIO);
  discard();
  return false;
}

void WholeFile::discard() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

bool StreamFile::open(const char* setting, const std::string& path, std::string* error) {
  close();
  if (path.empty()) {
    *error = "no file name";
    return false;
  }
  // Looked at first, so that a FIFO is refused before an open that would block on it.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (const char* why = refused_type(st.st_mode, true)) {
      *error = why;
      return false;
    }
  }
  // O_NONBLOCK: a FIFO put in its place since stat() must not block the open either.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  const char* why = ::fstat(fd, &st) != 0 ? std::strerror(errno) : refused_type(st.st_mode, true);
  if (why != nullptr) {
    *error = why;
    ::close(fd);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  setting_ = setting;
  path_ = path;
  broken_ = false;
  return true;
}

bool StreamFile::write(const void* data, size_t size) {
  if (fd_ < 0 || broken_) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      broken_ = true;
      std::fprintf(stderr, "bevel: %s=%s: cannot write: %s; nothing more is written to it\n", setting_.c_str(),
                   quoted(path_).c_str(), n < 0 ? std::strerror(errno) : "no space");
      std::fflush(stderr);
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void StreamFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace bevel::kit
