// The Songs & slides tab's lists and starters: which library items a filter lists, the kind tag
// of a row, and what the three new-item buttons start with. Pure functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/library.h"

namespace vesperine {

// Positions in `songs` of the items whose title or lyrics hold `filter`, case aside (full
// Unicode case folding by lower-casing); every position when the filter is empty.
std::vector<size_t> filter_songs(const std::vector<Song>& songs, std::string_view filter);

// "BIBLE", "SONG", "NOTICE", "TITLES" or "MEDIA".
std::string_view song_kind_tag(SlideKind kind);

enum class NewItem { Song, Announcement, Titles };
// What the editor opens with for "+ Song", "+ Announcement" and "+ Titles".
Song new_item_contents(NewItem item);

// The item with " (copy)" added to its title.
Song duplicate_song(const Song& song);

inline constexpr std::string_view kEditorBusyMessage = "Save or close the slides you're editing first";

}  // namespace vesperine
