// The files the kit writes: the screen picture (BEVEL_SHOT, GrSaveScreenPNG), the
// recording of a run (BEVEL_RECORD) and its film (BEVEL_FILM).
//
// A picture and a film appear only complete: they are written through a temporary
// file (common/whole_file.h, whose rules every output follows, links and all). A
// recording is a stream, written in place a line at a time, so that a run cut short
// still leaves a good beginning of it; it is locked while the run writes it, so a
// second run recording to the same file is refused. A stream may also be a character
// device (/dev/null, a terminal); a FIFO, a directory or a socket is refused before
// anything is opened, so nothing blocks.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace bevel::kit {

// A file written in place, a piece at a time. The first write error is reported once
// on stderr (naming `setting` and the file); from then on every write is refused, so
// the file keeps what was written before it and nothing after.
class StreamFile {
 public:
  StreamFile() = default;
  ~StreamFile() { close(); }
  StreamFile(const StreamFile&) = delete;
  StreamFile& operator=(const StreamFile&) = delete;

  // Opens (creates or empties) `path`. false with *error naming the cause, and the
  // file untouched, when it cannot be written or another process writes it.
  bool open(const char* setting, const std::string& path, std::string* error);
  // The descriptor, for a last line written from a signal handler; -1 when closed.
  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  // Whether a write has failed.
  bool broken() const { return broken_; }
  // Writes all of `size` bytes, or reports the error and refuses from then on.
  bool write(const void* data, size_t size);
  void close();

 private:
  std::string setting_, path_;
  int fd_ = -1;
  bool broken_ = false;
};

}  // namespace bevel::kit
