/*
 * Builds the slide for a picture or video, finds or adds a path in the music list, and holds the
 * fixed colours and file extensions for the Media tab.
 */
#include "ui_library/media_items.h"

#include <algorithm>

#include "model/background.h"

namespace vesperine {

const std::array<Rgb, 3> kBackgroundColors = {{{0, 0, 0}, {255, 255, 255}, {20, 60, 40}}};

const std::vector<std::string> kMediaFileExtensions = {"png", "jpg", "jpeg", "webp", "bmp", "gif",
                                                       "mp4", "mov", "m4v",  "mkv",  "webm", "avi",
                                                       "mp3", "wav", "m4a",  "aac",  "flac", "ogg"};

Slide media_slide(const MediaFile& file) {
  Slide slide;
  slide.kind = SlideKind::Media;
  slide.label = file_display_name(file.path);
  // Only Video is tested, so a sound would be treated as a picture; the Media tab offers showing
  // for pictures and videos only.
  slide.media = file.kind == MediaKind::Video ? MediaRef::video(file.path, true, false) : MediaRef::image(file.path);
  return slide;
}

size_t playlist_position(std::vector<std::string>& playlist, const std::string& path) {
  const auto found = std::find(playlist.begin(), playlist.end(), path);
  if (found != playlist.end()) return static_cast<size_t>(found - playlist.begin());
  // The new entry's index is the old size: appending to 3 tracks returns 3.
  playlist.push_back(path);
  return playlist.size() - 1;
}

}  // namespace vesperine
