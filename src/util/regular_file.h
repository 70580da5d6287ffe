// Files that come from outside the program (the settings file, pictures, videos, Bibles) can be
// anything the file system holds: a FIFO, a device, a folder. Opening one of those for reading
// may block for ever or read without end, so these helpers only ever open plain files, and never
// wait while checking.
#pragma once

#include <cstdint>
#include <string>

namespace vesperine {

enum class OutsideFileProblem {
  None,
  Missing,          // nothing at that path (or a link to nothing)
  NotARegularFile,  // a folder, FIFO, device or socket
  NoPermission,
  TooLarge,         // larger than the caller's limit
  ReadFailed,       // any other failure; `error` holds the errno value
};

// An open, read-only descriptor of a plain file; closes it when it goes away.
class RegularFile {
 public:
  RegularFile() = default;
  RegularFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // The size when it was opened.
  uint64_t size() const { return size_; }

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

struct OpenedRegularFile {
  RegularFile file;  // open only when problem is None
  OutsideFileProblem problem = OutsideFileProblem::None;
  int error = 0;  // the errno value behind the problem, when there was one
};

// What stands in the way of reading `path` (links followed) as a plain file, found without
// opening it; for paths handed on to another program. Never TooLarge.
OutsideFileProblem regular_file_problem(const std::string& path);

// Opens `path` (links followed) for reading only when it is a plain file. The type is checked
// before opening and the open itself does not wait, so a FIFO or a device is refused at once.
// The descriptor is close-on-exec and blocking again once open.
OpenedRegularFile open_regular_file(const std::string& path);

struct ReadRegularFile {
  std::string bytes;  // the whole file when problem is None
  OutsideFileProblem problem = OutsideFileProblem::None;
  int error = 0;
};

// Reads the whole of a plain file of at most `max_bytes` bytes (also when it grows while read).
ReadRegularFile read_regular_file(const std::string& path, uint64_t max_bytes);

}  // namespace vesperine
