/*
 * Replaces files through a temporary neighbour and reports failures as an errno value with a
 * readable text. replace_file_atomically creates the neighbour, has write_all_and_sync fill and
 * flush it, renames it over the target and finally calls sync_folder. That order is what protects
 * the data: the bytes are on disk before the name points at them, and the folder flush then makes
 * the new name last. The two Status functions wrap these steps and keep only the text.
 */
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fmt/format.h>

#include "util/atomic_file.h"

namespace vesperine {
namespace {

WriteFailure failure(std::string_view what, const std::string& path, int error) {
  return WriteFailure{error, fmt::format("{} {}: {}", what, path, std::strerror(error))};
}

int rename_or_errno(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::string file_name_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Returns the bare error with an empty detail, as only the caller knows the path. The descriptor
// stays open for the caller to close.
std::optional<WriteFailure> write_all_and_sync(int fd, std::string_view bytes, mode_t mode) {
  int error = 0;
  // mkostemps creates the file with mode 0600, and fchmod sets the wanted mode without the umask
  // taking bits away.
  if (::fchmod(fd, mode) != 0) error = errno;
  size_t done = 0;
  while (error == 0 && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
    } else {
      // A write may take only part of the data. If 4096 of 10000 bytes go through, the next round
      // starts at offset 4096 with 5904 left.
      done += static_cast<size_t>(n);
    }
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (error != 0) return WriteFailure{error, {}};
  return std::nullopt;
}

}  // namespace

std::string parent_directory(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

namespace {

std::optional<WriteFailure> sync_folder(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failure("Couldn't open the folder", dir, errno);
  int error = 0;
  // Some file systems cannot flush a folder (EINVAL); their renames are durable anyway.
  if (::fsync(fd) != 0 && errno != EINVAL) error = errno;
  ::close(fd);
  if (error != 0) return failure("Couldn't flush the folder", dir, error);
  return std::nullopt;
}

}  // namespace

Status sync_directory(const std::string& dir) {
  if (auto failed = sync_folder(dir)) return Error{failed->detail};
  return {};
}

bool is_temp_file_name_of(std::string_view name, std::string_view target_name) {
  // "<target>." + six characters + ".tmp"
  if (name.size() != target_name.size() + 1 + 6 + kTempFileSuffix.size()) return false;
  return name.starts_with(target_name) && name[target_name.size()] == '.' &&
         name.ends_with(kTempFileSuffix);
}

std::string final_link_target(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {  // the kernel's own limit on links in a row
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(current.c_str(), buffer, sizeof buffer);
    // readlink fails on an ordinary or absent file, which is how the chain ends. A completely
    // filled buffer may hold a cut-off path, so the walk stops there too.
    if (n < 0 || static_cast<size_t>(n) >= sizeof buffer) return current;
    const std::string link(buffer, static_cast<size_t>(n));
    // A relative link counts from the folder of the link itself: "/etc/a" pointing to "b/c"
    // becomes "/etc/b/c".
    current = link.starts_with('/') ? link : parent_directory(current) + "/" + link;
  }
  return current;
}

// The temporary file sits in the target's own folder because rename cannot cross file systems. A
// symbolic link at `path` would itself be replaced; to write through it, pass the result of
// final_link_target.
std::optional<WriteFailure> replace_file_atomically(const std::string& path, std::string_view bytes,
                                                    const AtomicWriteOptions& options) {
  // A name no other writer uses, created exclusively: O_EXCL never follows a link there.
  std::string temp = parent_directory(path) + "/" + file_name_of(path) + ".XXXXXX" +
                     std::string(kTempFileSuffix);
  // The X characters are replaced inside `temp`, which from here on holds the real name. The
  // suffix length tells mkostemps where they end.
  const int fd = ::mkostemps(temp.data(), static_cast<int>(kTempFileSuffix.size()), O_CLOEXEC);
  if (fd < 0) return failure("Couldn't create a temporary file beside", path, errno);

  std::optional<WriteFailure> written = write_all_and_sync(fd, bytes, options.mode);
  // Some file systems report a failed write only at close, so this result counts as well, but an
  // earlier error is kept as the cause.
  if (::close(fd) != 0 && !written) written = WriteFailure{errno, {}};
  if (written) {
    ::unlink(temp.c_str());
    return failure("Couldn't write", temp, written->error);
  }
  const int rename_error = options.rename ? options.rename(temp, path) : rename_or_errno(temp, path);
  if (rename_error != 0) {
    ::unlink(temp.c_str());
    return failure("Couldn't replace", path, rename_error);
  }
  return sync_folder(parent_directory(path));
}

Status write_file_atomically(const std::string& path, std::string_view bytes,
                             const AtomicWriteOptions& options) {
  if (auto failed = replace_file_atomically(path, bytes, options)) return Error{failed->detail};
  return {};
}

void ignore_file_size_signal() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace vesperine
