/*
 * Finds the songs that match a filter by searching lower-cased copies of their titles and lyrics,
 * and supplies the row tags and starting contents of items. filter_songs lower-cases every song it
 * compares on each call, while SongListCache runs the same search over copies it keeps. The cache
 * notices a changed filter or number of songs by itself, but not a title or lyrics edited in
 * place, so songs_changed() must come before the next listed() then. Slide counts don't depend on
 * that call, as they are checked against the lyrics themselves.
 */
#include "ui_library/song_list.h"

#include <functional>

#include "util/text.h"

namespace vesperine {
namespace {

// Positions 0 to count - 1 whose lower-cased title or lyrics hold the lower-cased filter.
template <class Folded>
std::vector<size_t> filter_positions(size_t count, std::string_view filter, const Folded& folded) {
  std::vector<size_t> listed;
  listed.reserve(count);
  const std::string needle = to_lower(filter);
  for (size_t i = 0; i < count; ++i) {
    // An empty filter never calls `folded`, so listing everything costs no lower-casing.
    if (needle.empty()) {
      listed.push_back(i);
      continue;
    }
    const auto& [title, lyrics] = folded(i);
    if (title.find(needle) != std::string::npos || lyrics.find(needle) != std::string::npos) listed.push_back(i);
  }
  return listed;
}

}  // namespace

std::vector<size_t> filter_songs(const std::vector<Song>& songs, std::string_view filter) {
  return filter_positions(songs.size(), filter, [&](size_t i) {
    return std::pair(to_lower(songs[i].title), to_lower(songs[i].lyrics));
  });
}

void SongListCache::songs_changed() {
  folded_.clear();
  listed_stale_ = true;
}

// The reference is to a member, so a later call that rebuilds the list changes what it shows.
const std::vector<size_t>& SongListCache::listed(const std::vector<Song>& songs, std::string_view filter) {
  if (!listed_stale_ && listed_filter_ == filter && listed_from_ == songs.size()) return listed_;
  if (folded_.size() != songs.size()) folded_.clear();
  // The spelled-out return type hands out references to the kept strings; a deduced std::pair of
  // strings would copy both for each song.
  listed_ = filter_positions(songs.size(), filter, [&](size_t i) -> std::pair<const std::string&, const std::string&> {
    if (folded_.empty()) {
      folded_.reserve(songs.size());
      for (const Song& song : songs) folded_.push_back({to_lower(song.title), to_lower(song.lyrics)});
    }
    return {folded_[i].title, folded_[i].lyrics};
  });
  listed_filter_ = filter;
  listed_from_ = songs.size();
  listed_stale_ = false;
  return listed_;
}

// `index` must be below songs.size(). Lyrics are hashed on each call, and only a different hash or
// length splits them into slides again.
size_t SongListCache::slide_count(const std::vector<Song>& songs, size_t index) {
  const std::string& lyrics = songs[index].lyrics;
  // Added entries start with `known` false, so they are counted whatever their hash.
  if (counts_.size() != songs.size()) counts_.resize(songs.size());
  Count& count = counts_[index];
  const size_t hash = std::hash<std::string_view>{}(lyrics);
  if (!count.known || count.lyrics_hash != hash || count.lyrics_size != lyrics.size()) {
    count = Count{hash, lyrics.size(), song_to_slides(songs[index]).size(), true};
    ++counted_;
  }
  return count.slides;
}

std::string_view song_kind_tag(SlideKind kind) {
  switch (kind) {
    case SlideKind::Scripture: return "BIBLE";
    case SlideKind::Lyrics: return "SONG";
    case SlideKind::Announcement: return "NOTICE";
    case SlideKind::Title: return "TITLES";
    case SlideKind::Media: return "MEDIA";
  }
  return "SONG";
}

Song new_item_contents(NewItem item) {
  switch (item) {
    case NewItem::Song:
      return Song{"New song", "", "[Verse 1]\nFirst line\nSecond line\n\n[Chorus]\nChorus line", SlideKind::Lyrics};
    case NewItem::Announcement:
      return Song{"New announcement", "", "[Event]\nEvent name\nDay, time and place", SlideKind::Announcement};
    case NewItem::Titles:
      return Song{"Sermon", "", "[Title]\nSermon title\nSpeaker name", SlideKind::Title};
  }
  return {};
}

Song duplicate_song(const Song& song) {
  Song copy = song;
  copy.title += " (copy)";
  return copy;
}

}  // namespace vesperine
