// The quit for when the window is gone with its display (the window killed, the X server gone):
// the stream and the recording end as a quit ends them, with nothing drawn, and what the window
// would have shown goes to standard error instead. UI thread only.
#pragma once

namespace vesperine {

struct App;

// How long the stream's end, the recording's file and the sound devices' stop are waited for:
// a healthy server has the end within a second; the program is expected gone soon after its
// display.
inline constexpr double kQuitWithoutWindowSeconds = 5.0;

// Forgets the window (App.host), begins the quit (begin_quit: saves, ends the live stream as END
// LIVE does, stops the recording) and runs its watch until it has finished or `longest_s` has
// passed, when what the stream's end still had to send is given up as "Quit now" gives it up.
// Meanwhile tells on standard error what is being sent and every message the window would have
// toasted (a destination that missed the end, the recording saved). Returns with App.quitting
// set; the caller ends the process.
void quit_without_window(App& app, double longest_s = kQuitWithoutWindowSeconds);

}  // namespace vesperine
