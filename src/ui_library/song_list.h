// The Songs & slides tab's lists and starters: which library items a filter lists, the kind tag
// of a row, what the three new-item buttons start with, and what the list keeps between frames.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/library.h"

namespace vesperine {

// Positions in `songs` of the items whose title or lyrics hold `filter`, case aside (full
// Unicode case folding by lower-casing); every position when the filter is empty.
std::vector<size_t> filter_songs(const std::vector<Song>& songs, std::string_view filter);

// What the Songs list needs of the library, kept between frames so that a frame costs no more
// with thousands of songs than with a few: which songs the filter lists, and each song's slide
// count. The listed songs are worked out again only when the filter, the number of songs or
// songs_changed() says they may differ; a slide count only when its song's lyrics differ from the
// ones it was counted from (an edit, or another song at that position after a removal).
class SongListCache {
 public:
  // After any change to the songs: an edit, a rename, a song added or removed.
  void songs_changed();
  // filter_songs(songs, filter), from the cache while nothing changed.
  const std::vector<size_t>& listed(const std::vector<Song>& songs, std::string_view filter);
  // The number of slides of songs[index].
  size_t slide_count(const std::vector<Song>& songs, size_t index);
  // How many slide counts were worked out rather than taken from the cache.
  uint64_t slide_counts_worked_out() const { return counted_; }

 private:
  struct Folded {
    std::string title, lyrics;  // lower-cased once for every keystroke of the filter
  };
  struct Count {
    size_t lyrics_hash = 0;
    size_t lyrics_size = 0;
    size_t slides = 0;
    bool known = false;
  };
  std::vector<Folded> folded_;  // empty until a filter needs it
  std::vector<size_t> listed_;
  std::string listed_filter_;
  size_t listed_from_ = 0;  // the number of songs the list was made from
  bool listed_stale_ = true;
  std::vector<Count> counts_;
  uint64_t counted_ = 0;
};

// "BIBLE", "SONG", "NOTICE", "TITLES" or "MEDIA".
std::string_view song_kind_tag(SlideKind kind);

enum class NewItem { Song, Announcement, Titles };
// What the editor opens with for "+ Song", "+ Announcement" and "+ Titles".
Song new_item_contents(NewItem item);

// The item with " (copy)" added to its title.
Song duplicate_song(const Song& song);

inline constexpr std::string_view kEditorBusyMessage = "Save or close the slides you're editing first";

}  // namespace vesperine
