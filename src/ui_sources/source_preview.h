// The left column of the Cameras & screens panel: the private preview of the selected source
// and the buttons that put it on air. UI thread only.
#pragma once

namespace vesperine {

struct App;

// The framed preview, as wide as the current column.
void preview_column(App& app);
// The preview's contents; nothing on the outputs changes except through its buttons.
void source_preview(App& app);

}  // namespace vesperine
