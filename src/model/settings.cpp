/*
 * Builds the settings of a fresh start; the one value computed at run time is the recording
 * folder, taken from the videos folder or else the home folder.
 */
#include "model/settings.h"

#include "model/user_dirs.h"
#include "util/text.h"

namespace vesperine {

std::string default_record_dir(const std::optional<std::string>& videos_dir,
                               const std::optional<std::string>& home_dir) {
  const std::optional<std::string>& base = videos_dir ? videos_dir : home_dir;
  if (!base) return "recordings";
  std::string path = *base;
  // Adds a slash only where one is missing, so "/" gives "/Vesperine recordings".
  if (path.empty() || path.back() != '/') path.push_back('/');
  path += "Vesperine recordings";
  return utf8_lossy(path);
}

Settings Settings::defaults() {
  Settings settings;
  settings.record_dir = default_record_dir(user_videos_dir(), user_home_dir());
  return settings;
}

}  // namespace vesperine
