/*
 * Redirects the sound libraries through environment variables, and records the previous value at
 * each change so that the destructor can undo them all.
 */
#include "support/sound_env.h"

#include <cstdlib>
#include <filesystem>

namespace vesperine::test {

ScopedEnv::~ScopedEnv() {
  // Newest first, so that a variable set twice ends at its oldest value: A changed to B and then C
  // goes back to B, then A.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second) {
      ::setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      ::unsetenv(it->first.c_str());
    }
  }
}

void ScopedEnv::set(const std::string& name, const std::optional<std::string>& value) {
  const char* old = std::getenv(name.c_str());
  // Copied at once, because setenv may invalidate the pointer from getenv; nullopt remembers that
  // the variable was unset.
  saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

void isolate_sound(ScopedEnv& env, const TempDir& dir) {
  std::filesystem::create_directories(dir / "run");
  std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
  std::filesystem::create_directories(dir / "home");
  write_file(dir / "client.conf", "autospawn = no\n");
  env.set("XDG_RUNTIME_DIR", (dir / "run").string());
  env.set("HOME", (dir / "home").string());
  env.set("XDG_CONFIG_HOME", (dir / "home" / ".config").string());
  env.set("PULSE_CLIENTCONFIG", (dir / "client.conf").string());
  // Cleared because an inherited server address would take precedence over the private runtime
  // folder.
  env.set("PULSE_SERVER", std::nullopt);
  env.set("PULSE_SINK", std::nullopt);
  env.set("PULSE_SOURCE", std::nullopt);
}

}  // namespace vesperine::test
