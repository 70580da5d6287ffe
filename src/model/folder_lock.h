// One running program per settings folder: two programs saving one file overwrite each other's
// work, so the first takes a lock on "vesperine.lock" in the folder and holds it until it ends
// (the system lets go of it however the process ends). A second start finds it taken.
#pragma once

#include <string>

namespace vesperine {

inline constexpr const char* kLockFileName = "vesperine.lock";
inline constexpr const char* kAlreadyRunningMessage =
    "Vesperine is already running on this computer. Use the Vesperine window that is already "
    "open instead of starting it again.";

class SettingsFolderLock {
 public:
  enum class State {
    Held,           // this process holds the folder
    HeldElsewhere,  // another running program holds it
    Unavailable,    // the lock file could not be made (e.g. a read-only folder): not held
  };

  // Creates the folder when missing and tries the lock once, without waiting.
  static SettingsFolderLock take(const std::string& dir);

  SettingsFolderLock(SettingsFolderLock&& other) noexcept;
  SettingsFolderLock& operator=(SettingsFolderLock&& other) noexcept;
  SettingsFolderLock(const SettingsFolderLock&) = delete;
  SettingsFolderLock& operator=(const SettingsFolderLock&) = delete;
  ~SettingsFolderLock();

  State state() const { return state_; }
  // The system's words when Unavailable.
  const std::string& problem() const { return problem_; }

 private:
  SettingsFolderLock(State state, int fd, std::string problem)
      : state_(state), fd_(fd), problem_(std::move(problem)) {}

  State state_;
  int fd_ = -1;
  std::string problem_;
};

}  // namespace vesperine
