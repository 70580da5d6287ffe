// The shell's own panels of the main window: top bar, status line, central area, output
// windows and the end-live confirmation. UI thread only.
#pragma once

namespace vesperine {

struct App;

// Panels of other folders that the shell's panels hold; the app hands them in.
// The top bar's on-air sound block at the current position; `compact` uses the short names.
using DrawSoundBlock = void (*)(App& app, bool compact);
// The Cameras & screens panel in the central area, `width` wide.
using DrawSourcesArea = void (*)(App& app, float width);

void top_bar(App& app, DrawSoundBlock sound_block);
void status_bar(App& app);
void central_panel(App& app, DrawSourcesArea sources_area);
// Shows every output whose window mode is not Closed, each in a native window of its own.
void output_windows(App& app);
// The end-live question while App.confirm_end is set: END LIVE's, or closing the window's.
void confirm_end_dialog(App& app);
// While App.quitting waits for something slow: how the stream's end goes, with "Quit now".
void quit_dialog(App& app);
// Starts the display scan on a worker; it replaces App.displays when it ends.
void spawn_display_scan(App& app);
// Opens the in-church output full screen on the projector display, or in a window when
// there is only one display.
void open_projector(App& app);

}  // namespace vesperine
