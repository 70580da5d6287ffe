// One thumbnail tile of the Cameras & screens panel and its preview: the source's picture or a
// state text, the on-air badge and the border. UI thread only.
#pragma once

#include "media/picture_cache.h"
#include "model/background.h"
#include "model/live_state.h"
#include "ui_sources/sources_panel.h"

namespace vesperine {

struct App;

inline constexpr uint32_t kStillWidth = 640;
inline constexpr uint32_t kStillHeight = 360;

// A library picture scaled to exactly 640x360 (no aspect correction) for its tile.
Thumb still_picture(const Picture& picture);

// Draws the tile `width` x `height` at the cursor; true when clicked. `big`: the preview's
// large picture.
bool source_tile(App& app, const LiveState& live, const Background& source, bool big, bool selected, float width,
                 float height);

}  // namespace vesperine
