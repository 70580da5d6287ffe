// The main window's panels and its floating windows (the Stream setup window, the slide editor,
// the capture chooser). While a file chooser is open they are drawn disabled, so that nothing in
// them acts until it returns; the outputs keep running. UI thread.
#pragma once

namespace vesperine {

struct App;

void draw_main_window_panels(App& app);

}  // namespace vesperine
