// What the library column's long lists keep between frames, so that drawing them costs no more
// with a church's whole library than with a few items. UI thread.
#pragma once

#include <array>

#include "ui_kit/row_clipper.h"
#include "ui_library/song_list.h"

namespace vesperine {

struct LibraryLists {
  SongListCache songs;
  kit::RowHeights song_rows;
  std::array<kit::RowHeights, 3> media_rows;  // by MediaKind
  kit::RowHeights ad_rows;
  kit::RowHeights music_rows;
  kit::RowHeights search_hit_rows;  // by verse position in the selected translation
};

}  // namespace vesperine
