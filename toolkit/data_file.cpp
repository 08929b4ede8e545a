#include "toolkit/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The descriptor of `name` if it is a regular file, else -1. O_NONBLOCK keeps the
// open of a FIFO from waiting for a writer; it is cleared again for the reads.
int open_regular(const char* name) {
  if (name == nullptr || *name == '\0') return -1;
  int fd;
  do {
    fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

DataFile::DataFile(const char* name) : std::istream(nullptr) {
  buffer_.fd = open_regular(name);
  rdbuf(&buffer_);
  if (buffer_.fd < 0) setstate(std::ios::failbit);
}

DataFile::~DataFile() {
  if (buffer_.fd >= 0) ::close(buffer_.fd);
}

DataFile::Buffer::int_type DataFile::Buffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (fd < 0) return traits_type::eof();
  ssize_t got;
  do {
    got = ::read(fd, bytes.data(), bytes.size());
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return traits_type::eof();
  setg(bytes.data(), bytes.data(), bytes.data() + got);
  return traits_type::to_int_type(*gptr());
}
