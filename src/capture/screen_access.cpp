/*
 * Holds the permission helpers that need no platform calls of their own: building a settings
 * address, running a reset command and finding an enclosing bundle.
 */
#include "capture/screen_access.h"

#include <filesystem>

#include "util/subprocess.h"
#include "util/text.h"

namespace fs = std::filesystem;

namespace vesperine {

std::string privacy_settings_address(bool screen_recording) {
  return std::string("x-apple.systempreferences:com.apple.preference.security?") +
         (screen_recording ? "Privacy_ScreenCapture" : "Privacy_Camera");
}

Status run_permission_reset(const std::vector<std::string>& argv) {
  auto run = run_and_capture(argv, 30.0);
  if (!run) return Error{run.error()};
  if (!run->status.success()) return Error{std::string(trim(utf8_lossy(run->err)))};
  return {};
}

// Works on the path's text without touching the disk: "/Apps/A.app/Contents/MacOS/a" climbs to
// "/Apps/A.app". A relative path ends the loop when its parent becomes empty.
std::optional<std::string> app_bundle_of(const std::string& path) {
  fs::path current(path);
  while (!current.empty() && current != current.root_path()) {
    if (current.extension() == ".app") return current.string();
    const fs::path parent = current.parent_path();
    if (parent == current) break;
    current = parent;
  }
  return std::nullopt;
}

}  // namespace vesperine
