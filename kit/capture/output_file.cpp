#include "kit/capture/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/whole_file.h"
#include "kit/core/quoted.h"

namespace bevel::kit {

bool StreamFile::open(const char* setting, const std::string& path, std::string* error) {
  close();
  // Looked at first, so that a FIFO is refused before an open that would block on it.
  files::Target t;
  if (!files::resolve_output(path, true, true, &t, error)) return false;
  // O_NONBLOCK: a FIFO put in its place since the check must not block the open
  // either. Not O_TRUNC: the file is emptied only once it is this run's.
  const int fd = ::open(t.path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  struct stat st;
  const char* why = ::fstat(fd, &st) != 0                          ? std::strerror(errno)
                    : !S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode) ? "is not a regular file"
                                                                   : nullptr;
  if (why == nullptr && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
    why = errno == EWOULDBLOCK ? "another run is writing to it" : std::strerror(errno);
  if (why == nullptr && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) why = std::strerror(errno);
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
                   kit::quoted(path_).c_str(), n < 0 ? std::strerror(errno) : "no space");
      std::fflush(stderr);
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void StreamFile::cut_to(size_t size) {
  struct stat st;
  if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) (void)!::ftruncate(fd_, static_cast<off_t>(size));
}

void StreamFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace bevel::kit
