/*
 * Holds an exclusive flock through an open descriptor: take opens and locks the file, moves hand
 * the descriptor on, and closing it in the destructor or in move assignment releases the lock.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "model/folder_lock.h"

namespace vesperine {

SettingsFolderLock SettingsFolderLock::take(const std::string& dir) {
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);  // a failure shows in the open below
  const std::string path = dir + "/" + kLockFileName;
  // Close-on-exec: a program this one starts must not keep the folder after this one ends.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return SettingsFolderLock(State::Unavailable, -1, std::strerror(errno));
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // A signal can interrupt the call without deciding anything, so only this error tries again.
    if (errno == EINTR) continue;
    // Saved first because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return SettingsFolderLock(State::HeldElsewhere, -1, {});
    return SettingsFolderLock(State::Unavailable, -1, std::strerror(error));
  }
  return SettingsFolderLock(State::Held, fd, {});
}

// The source is left with -1, so its destructor does not close the descriptor and release the lock
// while this object still reports Held.
SettingsFolderLock::SettingsFolderLock(SettingsFolderLock&& other) noexcept
    : state_(other.state_), fd_(std::exchange(other.fd_, -1)), problem_(std::move(other.problem_)) {}

SettingsFolderLock& SettingsFolderLock::operator=(SettingsFolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    state_ = other.state_;
    fd_ = std::exchange(other.fd_, -1);
    problem_ = std::move(other.problem_);
  }
  return *this;
}

SettingsFolderLock::~SettingsFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace vesperine
