#include <filesystem>

#include "capture/screen_access.h"
#include "platform/own_process.h"
#include "platform/session.h"

namespace vesperine {

bool screen_access_allowed() { return screen_capture_allowed(); }

void request_screen_access() {}

void open_privacy_settings(bool) {}

Status reset_screen_permission() {
  return Error{"Linux keeps no screen-recording permission to reset"};
}

std::vector<std::string> relaunch_argv(const std::optional<std::string>& executable) {
  if (!executable) return {"/proc/self/exe"};
  // A program file replaced by an update reads "… (deleted)"; the new file has the old name.
  constexpr std::string_view deleted = " (deleted)";
  std::string path = *executable;
  std::error_code ec;
  if (path.ends_with(deleted) && !std::filesystem::exists(path, ec)) {
    path.resize(path.size() - deleted.size());
  }
  return {path};
}

bool relaunch_app() { return spawn_detached(relaunch_argv(own_executable_path())); }

}  // namespace vesperine
