// The two cards the sources list shows in a warning box when something keeps sources from
// working: the screen-recording card and the USB camera card. UI thread only.
#pragma once

#include <functional>
#include <string>

namespace vesperine {

struct App;

// Shown while the desktop does not let the program record the screen.
void screen_permission_fix(App& app);

// Runs a job on a new thread of its own; throws std::system_error when none can start.
using ThreadStarter = std::function<void(std::function<void()>)>;
void start_detached_thread(std::function<void()> job);

// `names`: the stalled cameras' names. Either the one-click fix ("Start camera") or, after
// repeated failures, advice and "Try again".
void usb_camera_card(App& app, const std::string& names, const ThreadStarter& start = start_detached_thread);
// Starts the camera fix on a worker with a copy of the stalled cameras; its result arrives on
// App::camera_fix_rx. A thread that cannot start becomes an error toast.
void start_camera_fix(App& app, const ThreadStarter& start = start_detached_thread);

}  // namespace vesperine
