/*
 * Edits the ad list, the media list and the music list in place, on containers and indexes that
 * the caller owns. Positions out of range, a blank headline and paths already listed leave the
 * data as it was. The tab notes a click on a row button while drawing and applies it here after
 * the last row, because an erase shifts the later positions.
 */
#include "ui_library/break_edits.h"

#include <algorithm>
#include <utility>

#include "media/media_kind.h"
#include "util/text.h"

namespace vesperine {

void apply_ad_row_actions(std::vector<AdItem>& ads, std::optional<size_t> remove, std::optional<size_t> move_up) {
  if (remove && *remove < ads.size()) {
    ads.erase(ads.begin() + static_cast<std::ptrdiff_t>(*remove));
  }
  // The size is read again after the erase, so when both positions are set, `move_up` counts in
  // the shortened list.
  if (move_up && *move_up > 0 && *move_up < ads.size()) {
    std::swap(ads[*move_up - 1], ads[*move_up]);
  }
}

bool add_text_ad(std::vector<AdItem>& ads, std::string& title, std::string& body, Rgb color) {
  const std::string headline(trim(title));
  if (headline.empty()) return false;
  ads.push_back(AdItem::text(headline, std::string(trim(body)), color));
  title.clear();
  body.clear();
  return true;
}

std::optional<AdItem> ad_from_file(const std::string& path) {
  const auto kind = media_kind_from_path(path);
  if (kind == MediaKind::Image) return AdItem::image(path);
  if (kind == MediaKind::Video) return AdItem::video(path);
  return std::nullopt;
}

void add_music_files(Library& library, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (std::find(library.playlist.begin(), library.playlist.end(), path) == library.playlist.end()) {
      library.playlist.push_back(path);
    }
    // The two lists are checked separately, since a path can be in one and not the other. A path
    // given twice in `paths` is found on its second turn.
    const bool listed = std::any_of(library.media.begin(), library.media.end(),
                                    [&](const MediaFile& file) { return file.path == path; });
    if (!listed) library.media.push_back(MediaFile{path, MediaKind::Audio});
  }
}

void remove_playlist_entry(std::vector<std::string>& playlist, std::optional<size_t>& music_track,
                           std::optional<size_t>& music_next, size_t index) {
  if (index >= playlist.size()) return;
  playlist.erase(playlist.begin() + static_cast<std::ptrdiff_t>(index));
  if (music_next && index < *music_next) --*music_next;
  if (!music_track) return;
  if (index < *music_track) {
    --*music_track;
  } else if (index == *music_track) {
    music_track.reset();
    // The modulo wraps to the top when the last row goes: removing row 2 of 3 leaves 2 rows, and 2
    // % 2 = 0. The empty check also prevents a division by zero.
    if (!playlist.empty()) music_next = index % playlist.size();
  }
}

}  // namespace vesperine
