// The background jobs of the library column and the Stream setup window that the App's update
// looks after every frame, whether or not their panel is drawn. UI thread.
#pragma once

namespace vesperine {

struct App;

// Takes up the answers that have arrived: a closed file chooser, a finished FFmpeg search, a
// read Bible file.
void finish_panel_jobs(App& app);
// True while a file chooser is open; the main window's panels are disabled meanwhile.
bool panels_waiting(const App& app);

}  // namespace vesperine
