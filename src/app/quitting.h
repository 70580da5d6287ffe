// Quitting while the window keeps drawing: a quit request (the window closed, the close question
// answered, a stop signal) becomes App.quitting, the stream and the recording end as END LIVE
// ends them, and the per-frame update ends the event loop once the stream's end is sent (or
// given up with "Quit now"), the recordings are saved and the sound devices have stopped. The
// window shows all the while how the end goes. UI thread only.
#pragma once

namespace vesperine {

struct App;

// How long the window stays after the quit has finished when it has something to say (what
// "Quit now" gave up, an end a destination missed), so that it can be read.
inline constexpr double kQuitLastWordsSeconds = 1.5;
// The sound devices' stop and the device-list worker are waited for this long at most.
inline constexpr double kQuitSoundSeconds = 5.0;

// The main window's close request (its close button, Alt+F4). While live, recording or still
// sending the stream's end, the end-live question opens in its quit form; otherwise the quit
// begins. Always false: the window closes when the quit has finished (watch_quit).
bool main_window_may_close(App& app);
// Starts quitting, without asking (a stop signal, or the close question answered): saves, ends
// the live stream as END LIVE does, stops the recording and begins stopping the sound devices.
// Does nothing when already quitting.
void begin_quit(App& app);
// Once per frame: ends the event loop when everything the quit waits for has ended, or its
// bound has passed; until then asks for the frames that tell how it goes.
void watch_quit(App& app);
// "Quit now": gives up what the stream's end still has to send, names it, and leaves shortly.
void quit_now(App& app);

}  // namespace vesperine
