// Classes a file as a picture, a video or a sound file from its name's extension.
// Threads: pure, callable from any thread.
#pragma once

#include <optional>
#include <string_view>

#include "model/enums.h"

namespace vesperine {

// png jpg jpeg bmp gif webp -> Image; mp4 mov m4v mkv avi wmv mpg webm mpeg -> Video;
// mp3 wav m4a aac ogg wma flac opus -> Audio (case-insensitive); anything else none.
std::optional<MediaKind> media_kind_from_path(std::string_view path);

}  // namespace vesperine
