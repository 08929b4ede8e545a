// The one way bevel writes a file that must appear whole (a screen picture, a film, a
// font, a font directory, a sheet), shared by the kit and the font tools.
//
// The rules every output follows:
//   - Only a regular file (or a new name in an existing folder) is written over; a
//     directory, a FIFO, a socket or a device is refused before anything is made, so
//     nothing blocks. A writer may let a character device (/dev/null, a terminal) be
//     written in place instead.
//   - A symbolic link is followed: the file it names is replaced and the link stays.
//     A link to nothing is refused, and so is a link in a shared folder (sticky and
//     writable by all, such as /tmp) that belongs to neither this user nor the folder's
//     owner, which the system itself would not follow.
//   - The bytes go to a new temporary file ".NAME.XXXXXX" in the target's folder. Only
//     a complete write, flushed and synced, is renamed over the target, and the folder
//     is synced after it; any failure removes that temporary file and nothing else.
//   - A temporary file still open when the process ends by a signal we can catch is
//     removed too (remove_temporary_files, safe in a signal handler).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace bevel::files {

// Where an output named `path` really goes under the link rule: `path` itself, or the
// file a link names. false with *error (a cause, such as "is a directory") when the
// target may not be written. `devices` lets a character device through; `in_place`
// says the file is written where it is, so its folder need only be writable when the
// file is new (a whole file is always made in its folder).
struct Target {
  std::string path;      // the file written (a link's target, resolved)
  bool exists = false;
  bool device = false;   // a character device, written in place
  struct stat st {};     // of the existing target
};
bool resolve_output(const std::string& path, bool devices, bool in_place, Target* target, std::string* error);

// What a file is, to tell two names of one file apart from two files: the device and
// inode of an existing file, else those of its folder and its name there. Links are
// followed. false when neither the file nor its folder is there.
struct FileKey {
  dev_t dev = 0;
  ino_t ino = 0;
  std::string name;  // empty for an existing file
  bool operator==(const FileKey&) const = default;
};
bool file_key(const std::string& path, FileKey* key);

class WholeFile {
 public:
  enum class Devices { refused, written_in_place };

  WholeFile() = default;
  ~WholeFile() { discard(); }
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  // Checks the target and makes the temporary file. false with *error (a cause).
  bool open(const std::string& path, std::string* error, Devices devices = Devices::refused);
  bool is_open() const { return file_ != nullptr; }
  // The stream to write to; a failed write is found by commit().
  std::FILE* file() const { return file_; }
  // Writes all of `size` bytes; false (and every later write refused) after a failure.
  bool write(const void* data, size_t size);
  // Whether a write has failed, and its errno.
  bool failed() const { return failed_; }
  int error_number() const { return errno_; }
  // Flushes, syncs and closes the file and renames it over the target. false with
  // *error (the temporary file removed) when any step fails.
  bool commit(std::string* error);
  // Removes the temporary file, if any, and closes it.
  void discard();

 private:
  std::string temp_, target_;
  std::FILE* file_ = nullptr;
  bool in_place_ = false;
  bool failed_ = false;
  int errno_ = 0;
};

// Removes every temporary file of a WholeFile that is open now. Async-signal-safe.
void remove_temporary_files();

// For a program without handlers of its own (the font tools): SIGINT, SIGTERM, SIGHUP
// and SIGQUIT remove the temporary files, then end the process by the signal; SIGXFSZ
// is ignored, so that a file-size limit is a write error like a full disk. A signal
// the program ignores stays ignored.
void end_cleanly_on_signals();

}  // namespace bevel::files
