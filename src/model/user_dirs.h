// The user's folders, from the environment (XDG base and user directories). Texts here are
// raw bytes: a folder name on Linux need not be valid UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vesperine {

// $HOME when set and absolute, else the password database's home folder; none when unknown.
std::optional<std::string> user_home_dir();

// $XDG_CONFIG_HOME when set and absolute (a relative one is ignored), else <home>/.config.
std::optional<std::string> user_config_dir();

// The XDG videos folder from <config>/user-dirs.dirs; none when the file does not name one.
std::optional<std::string> user_videos_dir();

// The value of XDG_VIDEOS_DIR in the text of a user-dirs.dirs file, with a leading "$HOME"
// replaced by `home`; none when absent, relative, or naming the home folder itself.
std::optional<std::string> parse_user_dirs_videos(std::string_view text, std::string_view home);

}  // namespace vesperine
