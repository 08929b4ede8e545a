// Files as the font tools read and write them: only regular files are read, and an
// output appears only complete. A tool never removes anything it did not create.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace fnt {

// Empty when `path` names a regular file that can be read; else "PATH: reason".
// Checked without opening it, so a FIFO or a device never blocks the tool.
std::string check_input(const std::string& path);

// Reads a whole regular file of at most `limit` bytes.
bool read_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
               uint64_t limit = uint64_t{1} << 30);

// An output written to a new temporary file in the target's folder and renamed over
// the target only after a complete, flushed and closed write. The target must be
// absent or a regular file the user may write; anything else is refused before a
// byte is written. Destroyed without commit(), it removes its temporary file and
// nothing else.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  bool open(const std::string& target, std::string& error);
  FILE* stream() const { return file_; }
  // False once any write has failed; commit() then reports the failure.
  bool write(const void* data, size_t bytes);
  // Flushes, syncs, closes and renames; `error` names the target.
  bool commit(std::string& error);

 private:
  void discard();

  std::string target_, temp_;
  FILE* file_ = nullptr;
  bool failed_ = false;
  int errno_ = 0;  // of the first failed write
};

}  // namespace fnt
