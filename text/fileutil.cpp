// Runtime services of the font layer: binary read-only files and raw memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "bevel/detail/text.h"

int _GrFileOpen(const char* name) {
  if (name == nullptr || *name == '\0') return -1;
  // Font and directory names come from files: one naming a FIFO or a terminal
  // must not wait for ever on the open or the read, so only regular files are
  // taken, and the open itself never blocks.
  int fd;
  do {
    fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int _GrFileRead(int handle, void* buffer, int bytes) {
  if (handle < 0 || buffer == nullptr || bytes <= 0) return 0;
  auto* out = static_cast<char*>(buffer);
  int total = 0;
  while (total < bytes) {
    ssize_t got = ::read(handle, out + total, static_cast<size_t>(bytes - total));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    total += static_cast<int>(got);
  }
  return total;
}

long _GrFileRemaining(int handle) {
  if (handle < 0) return -1;
  off_t here = ::lseek(handle, 0, SEEK_CUR);
  off_t end = ::lseek(handle, 0, SEEK_END);
  if (here < 0 || end < 0) return -1;
  if (::lseek(handle, here, SEEK_SET) < 0) return -1;
  // off_t is 64 bits on every target (the build asks for large-file offsets); a long
  // is 32 bits on some, where a file of 2 GiB or more reports as much as a long holds.
  const off_t left = end - here;
  return left > LONG_MAX ? LONG_MAX : static_cast<long>(left);
}

void _GrFileClose(int handle) {
  if (handle >= 0) ::close(handle);
}

// malloc(0) may answer null, which callers read as exhaustion.
void* _GrMalloc(size_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }

void _GrFree(void* block) { std::free(block); }
