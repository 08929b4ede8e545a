// The files the kit writes: the screen picture (BEVEL_SHOT, GrSaveScreenPNG), the
// recording of a run (BEVEL_RECORD) and its film (BEVEL_FILM).
//
// A picture appears only complete: it is written to a new file in the target's folder
// and renamed over the target after a complete, flushed, closed write; on a failure
// only that new file is removed. A recording and a film are streams, written in place
// as the run goes, so that a crash still leaves everything up to it. Either way
// nothing but a regular file (or a new name) is written over, and a stream may also be
// a character device (/dev/null, a terminal); a FIFO, a directory or a socket is
// refused before anything is opened, so nothing blocks.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace bevel::kit {

// Writes a whole file through a temporary one. Not copyable; an object destroyed
// before commit() removes its temporary file.
class WholeFile {
 public:
  WholeFile() = default;
  ~WholeFile() { discard(); }
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  // Checks the target and makes the temporary file. false with *error naming the cause.
  bool open(const std::string& path, std::string* error);
  std::FILE* file() const { return file_; }
  // Flushes and closes the temporary file and renames it over the target. false with
  // *error (and the temporary file removed) when any step fails.
  bool commit(std::string* error);
  // Removes the temporary file, if any.
  void discard();

 private:
  std::string path_, temp_;
  std::FILE* file_ = nullptr;
};

// A file written in place, a piece at a time. The first write error is reported once
// on stderr (naming `setting` and the file); from then on every write is refused, so
// the file keeps what was written before it and nothing after.
class StreamFile {
 public:
  StreamFile() = default;
  ~StreamFile() { close(); }
  StreamFile(const StreamFile&) = delete;
  StreamFile& operator=(const StreamFile&) = delete;

  // Opens (creates or empties) `path`. false with *error naming the cause.
  bool open(const char* setting, const std::string& path, std::string* error);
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
