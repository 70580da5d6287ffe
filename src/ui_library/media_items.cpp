#include "ui_library/media_items.h"

#include <algorithm>

#include "model/background.h"

namespace vesperine {

const std::array<std::pair<Rgb, Rgb>, 8> kBackgroundGradients = {{
    {{28, 32, 58}, {92, 52, 74}},
    {{12, 40, 60}, {20, 110, 120}},
    {{40, 20, 60}, {140, 60, 110}},
    {{16, 16, 20}, {52, 52, 64}},
    {{70, 40, 20}, {180, 110, 50}},
    {{10, 50, 30}, {60, 130, 90}},
    {{20, 30, 80}, {80, 140, 220}},
    {{60, 10, 20}, {160, 40, 60}},
}};

const std::array<Rgb, 3> kBackgroundColors = {{{0, 0, 0}, {255, 255, 255}, {20, 60, 40}}};

const std::vector<std::string> kMediaFileExtensions = {"png", "jpg", "jpeg", "webp", "bmp", "gif",
                                                       "mp4", "mov", "m4v",  "mkv",  "webm", "avi",
                                                       "mp3", "wav", "m4a",  "aac",  "flac", "ogg"};

Slide media_slide(const MediaFile& file) {
  Slide slide;
  slide.kind = SlideKind::Media;
  slide.label = file_display_name(file.path);
  slide.media = file.kind == MediaKind::Video ? MediaRef::video(file.path, true, false) : MediaRef::image(file.path);
  return slide;
}

size_t playlist_position(std::vector<std::string>& playlist, const std::string& path) {
  const auto found = std::find(playlist.begin(), playlist.end(), path);
  if (found != playlist.end()) return static_cast<size_t>(found - playlist.begin());
  playlist.push_back(path);
  return playlist.size() - 1;
}

}  // namespace vesperine
