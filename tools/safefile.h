// Files as the font tools read and write them: only regular files are read, and an
// output appears only complete. A tool never removes anything it did not create.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/whole_file.h"

namespace fnt {

// Empty when `path` names a regular file that can be read; else "PATH: reason".
// Checked without opening it, so a FIFO or a device never blocks the tool.
std::string check_input(const std::string& path);

// Reads a whole regular file of at most `limit` bytes.
bool read_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
               uint64_t limit = uint64_t{1} << 30);

// An output written whole through a temporary file (common/whole_file.h, whose rules
// it follows: the target must be absent or a regular file the user may write, a link
// is followed, anything else is refused before a byte is written). Destroyed without
// commit(), it removes its temporary file and nothing else. Errors name the target.
class OutputFile {
 public:
  // Refuses, with nothing made, a target that is one of `inputs` (by device and inode,
  // so through a link or another name too).
  bool open(const std::string& target, std::string& error, const std::vector<std::string>& inputs = {});
  FILE* stream() const { return file_.file(); }
  // False once any write has failed; commit() then reports the failure.
  bool write(const void* data, size_t bytes) { return file_.write(data, bytes); }
  // Flushes, syncs, closes and renames.
  bool commit(std::string& error);

 private:
  std::string target_;
  bevel::files::WholeFile file_;
};

}  // namespace fnt
