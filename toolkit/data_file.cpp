#include "toolkit/data_file.h"

#include <unistd.h>

#include <cerrno>

#include "bevel/detail/text.h"

DataFile::DataFile(const char* name) : std::istream(nullptr) {
  // The font layer's open: only a regular file, and the open never waits (a FIFO).
  buffer_.fd = _GrFileOpen(name);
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
