#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/atomic_file.h"
#include "util/log.h"

namespace vesperine {
namespace {

Error os_error(std::string_view what, const std::string& path, int error) {
  return Error{fmt::format("{} {}: {}", what, path, std::strerror(error))};
}

int rename_or_errno(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::string parent_directory(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

Status sync_directory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return os_error("Couldn't open the folder", dir, errno);
  int error = 0;
  // Some file systems cannot flush a folder (EINVAL); their renames are durable anyway.
  if (::fsync(fd) != 0 && errno != EINVAL) error = errno;
  ::close(fd);
  if (error != 0) return os_error("Couldn't flush the folder", dir, error);
  return {};
}

Status write_file_atomically(const std::string& path, std::string_view bytes,
                             const AtomicWriteOptions& options) {
  const std::string temp = options.temp_path.empty() ? path + ".tmp" : options.temp_path;

  // A fresh file, so an older temporary file's mode, owner or link never carries over.
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) {
    return os_error("Couldn't remove the old temporary file", temp, errno);
  }
  const int fd =
      ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, options.mode);
  if (fd < 0) return os_error("Couldn't create", temp, errno);
  int error = 0;
  if (::fchmod(fd, options.mode) != 0) error = errno;
  size_t done = 0;
  while (error == 0 && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
    } else {
      done += static_cast<size_t>(n);
    }
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return os_error("Couldn't write", temp, error);

  const int rename_error =
      options.rename ? options.rename(temp, path) : rename_or_errno(temp, path);
  if (rename_error != 0) return os_error("Couldn't replace", path, rename_error);
  return sync_directory(parent_directory(path));
}

}  // namespace vesperine
