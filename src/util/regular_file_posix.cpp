/*
 * Opens and reads plain files while refusing everything else. The type is checked by path before
 * opening and again on the open descriptor, since the path may point elsewhere by then. The
 * descriptor then belongs to a RegularFile, which closes it, and reading goes through that same
 * opening path. Failures travel as a problem plus an errno value, never as exceptions of their
 * own.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "util/regular_file.h"

namespace vesperine {
namespace {

OutsideFileProblem problem_of(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return OutsideFileProblem::Missing;
    case EACCES:
    case EPERM:
      return OutsideFileProblem::NoPermission;
    case EISDIR:
    case ENXIO:  // a FIFO without a writer, or a device that is not there
    case ENODEV:
      return OutsideFileProblem::NotARegularFile;
    default:
      return OutsideFileProblem::ReadFailed;
  }
}

OpenedRegularFile failed(OutsideFileProblem problem, int error) {
  OpenedRegularFile out;
  out.problem = problem;
  out.error = error;
  return out;
}

}  // namespace

// Leaves -1 in the source, so only one object ever closes the descriptor.
RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far would leak if it were overwritten without closing.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
  }
  return *this;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

OutsideFileProblem regular_file_problem(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return problem_of(errno);
  return S_ISREG(st.st_mode) ? OutsideFileProblem::None : OutsideFileProblem::NotARegularFile;
}

OpenedRegularFile open_regular_file(const std::string& path) {
  // The type first, so that nothing but a plain file is ever opened (opening a device can act).
  const OutsideFileProblem before = regular_file_problem(path);
  if (before != OutsideFileProblem::None) {
    // Here errno is still the one stat left. A path that exists but is no plain file made stat
    // succeed, so errno would be stale and 0 is passed.
    return failed(before, before == OutsideFileProblem::NotARegularFile ? 0 : errno);
  }

  // Not waiting even if the path was swapped for a FIFO since the check; fstat then refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return failed(problem_of(errno), errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // Saved first because close may change errno.
    const int error = errno;
    ::close(fd);
    return failed(OutsideFileProblem::ReadFailed, error);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return failed(OutsideFileProblem::NotARegularFile, 0);
  }
  const int flags = ::fcntl(fd, F_GETFL);
  // O_NONBLOCK was only for the open; readers of the descriptor expect ordinary blocking reads.
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  OpenedRegularFile out;
  out.file = RegularFile(fd, static_cast<uint64_t>(st.st_size));
  return out;
}

ReadRegularFile read_regular_file(const std::string& path, uint64_t max_bytes) {
  ReadRegularFile out;
  OpenedRegularFile opened = open_regular_file(path);
  if (opened.problem != OutsideFileProblem::None) {
    out.problem = opened.problem;
    out.error = opened.error;
    return out;
  }
  if (opened.file.size() > max_bytes) {
    out.problem = OutsideFileProblem::TooLarge;
    return out;
  }
  // Comes after the size check, so the reservation never exceeds max_bytes.
  out.bytes.reserve(static_cast<size_t>(opened.file.size()));
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(opened.file.fd(), buffer, sizeof buffer);
    if (n < 0) {
      // A signal interrupted the read before any data arrived; nothing is lost by trying again.
      if (errno == EINTR) continue;
      out.problem = OutsideFileProblem::ReadFailed;
      out.error = errno;
      break;
    }
    if (n == 0) break;
    // With a limit of 100 and 90 bytes held, a read of 20 makes 110 and is refused; exactly 100
    // passes.
    if (out.bytes.size() + static_cast<size_t>(n) > max_bytes) {  // grew while being read
      out.problem = OutsideFileProblem::TooLarge;
      break;
    }
    out.bytes.append(buffer, static_cast<size_t>(n));
  }
  // Callers never see a partly read file.
  if (out.problem != OutsideFileProblem::None) out.bytes.clear();
  return out;
}

}  // namespace vesperine
