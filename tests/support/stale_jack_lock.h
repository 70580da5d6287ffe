// A JACK metadata folder whose lock a killed JACK client left held (tests/audio/fixtures/
// stale-jack-db), put where JACK's client library looks for it, /dev/shm/jack_db-<uid>. While it
// is there, every start of PortAudio on this machine waits for ever inside JACK. The folder that
// was there before is put back when the object goes, and by a watcher child should this test
// program die first. Tests that use it run alone (their names contain "StaleJackLock", see
// tests/CMakeLists.txt): other programs' PortAudio would wait on it too.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "util/subprocess.h"

namespace vesperine::test {

class StaleJackLock {
 public:
  StaleJackLock();
  ~StaleJackLock();
  StaleJackLock(const StaleJackLock&) = delete;
  StaleJackLock& operator=(const StaleJackLock&) = delete;

  // Whether the stale folder is in place; `problem` says why not.
  bool in_place() const;
  const std::string& problem() const { return problem_; }
  // Puts back what was there before, now (as the system's owner would clear the lock).
  void clear();

 private:
  std::filesystem::path folder_;
  std::filesystem::path saved_;
  std::string problem_;
  std::unique_ptr<Subprocess> watcher_;
};

}  // namespace vesperine::test
