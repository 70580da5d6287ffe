// The central area's actions that do not need a frame to be drawn. UI thread only.
#pragma once

#include <cstddef>

namespace vesperine {

struct App;

// A click on slide card `index`: it goes on air and becomes the selected card; an index the
// deck no longer has is ignored.
void click_slide(App& app, size_t index);

}  // namespace vesperine
