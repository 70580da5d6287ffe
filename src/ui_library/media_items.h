// The Media tab's pieces that are not drawing: the slide that shows a file, the music-list
// position "Play now" plays, the ready-made backgrounds and the file chooser's filter.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/color.h"
#include "model/library.h"
#include "model/slide.h"

namespace vesperine {

// A media slide of a picture, or of a video with its sound that plays once; labelled with the
// file name.
Slide media_slide(const MediaFile& file);

// "Play now": the path's first position in the music list, appending it when it is missing.
size_t playlist_position(std::vector<std::string>& playlist, const std::string& path);

// The three plain background swatches (the gradient ones are the look tab's kGradientSwatches).
extern const std::array<Rgb, 3> kBackgroundColors;

// Extensions of "Add files…" ("Pictures, videos and music").
extern const std::vector<std::string> kMediaFileExtensions;

}  // namespace vesperine
