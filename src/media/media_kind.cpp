/*
 * Maps a path to a media kind by the text after the last dot in its last component. The path is
 * cut down to a lowercase extension, which is looked up in three fixed tables; the file itself is
 * never opened.
 */
#include "media/media_kind.h"

#include <array>
#include <string>

#include "util/text.h"

namespace vesperine {

namespace {

// The size of each table must equal its number of entries: a spare slot would hold an empty
// string, and a name ending in a dot would then match it.
constexpr std::array<std::string_view, 6> kImageExtensions = {"png", "jpg",  "bmp",
                                                              "gif", "jpeg", "webp"};
constexpr std::array<std::string_view, 9> kVideoExtensions = {"mp4", "mov", "m4v",  "mkv", "avi",
                                                              "wmv", "mpg", "webm", "mpeg"};
constexpr std::array<std::string_view, 8> kAudioExtensions = {"mp3", "wav", "m4a",  "aac",
                                                              "ogg", "wma", "flac", "opus"};

template <size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view extension) {
  for (std::string_view entry : list) {
    if (entry == extension) return true;
  }
  return false;
}

}  // namespace

std::optional<MediaKind> media_kind_from_path(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "..") return std::nullopt;
  const size_t dot = name.rfind('.');
  // A dot at the very start marks a hidden file, not an extension: ".png" has no kind, while
  // "a.tar.png" is looked up as "png".
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string extension = to_lower(utf8_lossy(name.substr(dot + 1)));
  if (listed(kImageExtensions, extension)) return MediaKind::Image;
  if (listed(kVideoExtensions, extension)) return MediaKind::Video;
  if (listed(kAudioExtensions, extension)) return MediaKind::Audio;
  return std::nullopt;
}

}  // namespace vesperine
