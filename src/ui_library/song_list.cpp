#include "ui_library/song_list.h"

#include "util/text.h"

namespace vesperine {

std::vector<size_t> filter_songs(const std::vector<Song>& songs, std::string_view filter) {
  std::vector<size_t> listed;
  const std::string needle = to_lower(filter);
  for (size_t i = 0; i < songs.size(); ++i) {
    if (needle.empty() || to_lower(songs[i].title).find(needle) != std::string::npos ||
        to_lower(songs[i].lyrics).find(needle) != std::string::npos) {
      listed.push_back(i);
    }
  }
  return listed;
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
