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

std::string folder_of(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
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
  if (ok && static_cast<uint64_t>(st.st_size) > limit) {
    error = path + ": is larger than any file this tool reads (" + std::to_string(st.st_size) + " bytes)";
    ok = false;
  }
  if (ok) {
    bytes.assign(static_cast<size_t>(st.st_size), 0);
    size_t have = 0;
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

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

bool OutputFile::open(const std::string& target, std::string& error) {
  discard();
  failed_ = false;
  target_ = target;
  mode_t mode = 0666;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      error = target + ": is " + std::string(kind_of(st.st_mode)) + ", not a regular file; refusing to write it";
      return false;
    }
    if (::access(target.c_str(), W_OK) != 0) {
      error = target + ": cannot write: " + reason(errno);
      return false;
    }
    // Written through a link, the file the link names is replaced, not the link.
    char resolved[PATH_MAX];
    if (::realpath(target.c_str(), resolved) != nullptr) target_ = resolved;
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    error = target + ": cannot write: " + reason(errno);
    return false;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  std::string pattern = folder_of(target_) + "/." + base_of(target_) + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    error = target + ": cannot write: " + reason(errno);
    return false;
  }
  temp_ = name.data();
  ::fchmod(fd, mode);
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    ::close(fd);
    error = target + ": cannot write: " + reason(errno);
    discard();
    return false;
  }
  return true;
}

bool OutputFile::write(const void* data, size_t bytes) {
  if (file_ == nullptr || failed_) return false;
  if (bytes > 0 && std::fwrite(data, 1, bytes, file_) != bytes) {
    failed_ = true;
    errno_ = errno;
  }
  return !failed_;
}

bool OutputFile::commit(std::string& error) {
  if (file_ == nullptr) {
    error = target_ + ": cannot write: the output is not open";
    return false;
  }
  errno = 0;
  bool ok = !failed_ && std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
  int err = failed_ ? errno_ : errno;
  if (std::fclose(file_) != 0 && ok) {
    ok = false;
    err = errno;
  }
  file_ = nullptr;
  if (ok && ::rename(temp_.c_str(), target_.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    error = target_ + ": cannot write: " + (err != 0 ? reason(err) : std::string("write failed"));
    discard();
    return false;
  }
  temp_.clear();
  return true;
}

}  // namespace fnt
