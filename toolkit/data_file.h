// bevel toolkit: the input stream that start-up reads the colour files through.
#pragma once

#include <array>
#include <istream>
#include <streambuf>

// Reads one regular file through a buffer of its own. A name that is missing or
// is anything else (a FIFO, a device, a directory) gives a stream that is not
// open, exactly as a missing file does, and opening never waits: a FIFO is never
// opened for a writer to come. A read error ends the input as the end of the file
// does. Nothing here throws.
class DataFile : public std::istream {
 public:
  explicit DataFile(const char* name);
  ~DataFile() override;
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  bool is_open() const { return buffer_.fd >= 0; }

 private:
  struct Buffer : std::streambuf {
    int fd = -1;
    std::array<char, 4096> bytes{};
    int_type underflow() override;
  };
  Buffer buffer_;
};
