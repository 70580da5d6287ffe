/*
 * Finds the user's home, configuration and videos folders from the environment, the password
 * database and user-dirs.dirs. The lookups build on each other: the configuration folder falls
 * back to one under home, and the videos folder needs both. A folder that cannot be determined is
 * nullopt, not an empty string.
 */
#include "model/user_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace vesperine {
namespace {

std::optional<std::string> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  // An empty variable fails this test too, since its first character is the terminator, and so
  // counts as unset.
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

// Keeps the last remaining character, so "/home/ann//" becomes "/home/ann" but "/" stays "/".
std::string strip_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::optional<std::string> user_home_dir() {
  if (auto home = absolute_env("HOME")) return strip_trailing_slashes(*home);
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when there is no fixed limit, hence the fallback size. The strings in entry
  // point into this buffer, so it must outlive their use.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry gives 0 with found left null, so both are tested.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return strip_trailing_slashes(found->pw_dir);
  }
  return std::nullopt;
}

std::optional<std::string> user_config_dir() {
  if (auto config = absolute_env("XDG_CONFIG_HOME")) return strip_trailing_slashes(*config);
  if (auto home = user_home_dir()) return *home + "/.config";
  return std::nullopt;
}

// Goes through the whole text, so the last usable line wins; a malformed or relative one is
// skipped and leaves the earlier result standing.
std::optional<std::string> parse_user_dirs_videos(std::string_view text, std::string_view home) {
  std::optional<std::string> result;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    constexpr std::string_view kKey = "XDG_VIDEOS_DIR=";
    if (line.substr(0, kKey.size()) != kKey) continue;
    line.remove_prefix(kKey.size());
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
      line.remove_suffix(1);
    }
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') continue;
    line = line.substr(1, line.size() - 2);
    std::string value;
    constexpr std::string_view kHome = "$HOME";
    // The character after $HOME must be a slash or nothing: with home "/home/ann", "$HOME/Films"
    // becomes "/home/ann/Films", while "$HOMEWORK/Films" is skipped.
    if (line.substr(0, kHome.size()) == kHome &&
        (line.size() == kHome.size() || line[kHome.size()] == '/')) {
      value = std::string(home) + std::string(line.substr(kHome.size()));
    } else if (!line.empty() && line.front() == '/') {
      value = std::string(line);
    } else {
      continue;
    }
    // Backslash escapes of the shell-style value.
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
      // A backslash at the very end has nothing to escape and is kept.
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      unescaped.push_back(value[i]);
    }
    unescaped = strip_trailing_slashes(std::move(unescaped));
    // A videos folder set to the home folder itself means "disabled".
    if (unescaped == strip_trailing_slashes(std::string(home))) {
      result.reset();
    } else {
      result = std::move(unescaped);
    }
  }
  return result;
}

std::optional<std::string> user_videos_dir() {
  const auto config = user_config_dir();
  const auto home = user_home_dir();
  if (!config || !home) return std::nullopt;
  std::ifstream in(*config + "/user-dirs.dirs", std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return parse_user_dirs_videos(text.str(), *home);
}

}  // namespace vesperine
