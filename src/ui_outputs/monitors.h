// The monitors row of the central area. UI thread only.
#pragma once

namespace vesperine {

struct App;

// The two tiles side by side, each (width - 12) / 2 wide: in-church screen left, stream right.
void monitors_row(App& app, float width);
// A double-click on a tile's picture: the in-church screen opens or closes the projector; the
// stream opens its window when it is closed, and otherwise nothing happens.
void monitor_double_click(App& app, int output);

}  // namespace vesperine
