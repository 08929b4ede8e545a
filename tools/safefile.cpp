/*
 * Reads whole regular files into memory and writes outputs through a WholeFile, turning each
 * failure into a message that starts with the path. Reading checks the file twice, by name before
 * opening and again on the open descriptor, because the name may point elsewhere by then. Writing
 * takes open() and then commit(); open() keeps the target's name, which commit() needs for its own
 * message.
 */
#include "tools/safefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace fnt {
namespace {

std::string reason(int err) { return std::strerror(err); }

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

std::string check_input(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return path + ": cannot open: " + reason(errno);
  if (!S_ISREG(st.st_mode)) return path + ": is " + std::string(kind_of(st.st_mode)) + ", not a regular file";
  return {};
}

bool read_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& error, uint64_t limit) {
  if (error = check_input(path); !error.empty()) return false;
  // O_NONBLOCK: should the name have become a FIFO since the check, open does not wait.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": cannot open: " + reason(errno);
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok) error = path + ": is not a regular file";
  // The size is tested before the buffer is allocated, so an oversized file costs no memory. A
  // file of exactly `limit` bytes is accepted.
  if (ok && static_cast<uint64_t>(st.st_size) > limit) {
    error = path + ": is larger than any file this tool reads (" + std::to_string(st.st_size) + " bytes)";
    ok = false;
  }
  if (ok) {
    bytes.assign(static_cast<size_t>(st.st_size), 0);
    size_t have = 0;
    // One read may return less than asked: of 10 bytes, a first read of 4 leaves have = 4 and the
    // next asks for 6. Bytes appended after the fstat are not read.
    while (ok && have < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = path + ": read error: " + reason(errno);
        ok = false;
      }
      if (n <= 0) break;
      have += static_cast<size_t>(n);
    }
    // A file that shrank while it was read is taken as it now is.
    bytes.resize(have);
  }
  ::close(fd);
  return ok;
}

bool OutputFile::open(const std::string& target, std::string& error, const std::vector<std::string>& inputs) {
  target_ = target;
  bevel::files::FileKey out, in;
  // A target without a key, or an input without one, skips the comparison and is not refused here.
  if (bevel::files::file_key(target, &out)) {
    for (const std::string& input : inputs) {
      if (bevel::files::file_key(input, &in) && in == out) {
        error = target + ": is the input " + input + "; refusing to write over it (name another output)";
        return false;
      }
    }
  }
  std::string why;
  if (file_.open(target, &why)) return true;
  // A target of the wrong kind is refused; anything else is a failure to write.
  const bool refused = why.rfind("is ", 0) == 0 || why.rfind("names ", 0) == 0;
  // The choice rests on how WholeFile words its reasons, so the prefixes tested must change along
  // with that wording.
  error = target + (refused ? ": " + why + "; refusing to write it" : ": cannot write: " + why);
  return false;
}

bool OutputFile::commit(std::string& error) {
  std::string why;
  if (file_.commit(&why)) return true;
  error = target_ + ": cannot write: " + why;
  return false;
}

}  // namespace fnt
