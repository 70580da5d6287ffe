// A private sound world for a test: its own runtime folder and home, so neither this process's
// sound libraries nor the sound tools reach any other PulseAudio, and nothing starts one.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace vesperine::test {

// Sets environment variables for the test's life and puts the old values back afterwards.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  void set(const std::string& name, const std::optional<std::string>& value);

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

void isolate_sound(ScopedEnv& env, const TempDir& dir);

}  // namespace vesperine::test
