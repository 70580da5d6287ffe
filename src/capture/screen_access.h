// Screen-recording permission and restarting the program.
//
// macOS ties screen recording to a grant that the operator may have to reset and renew, then
// restart the program. An X11 desktop needs no grant: screens and windows can always be
// recorded, so the permission card never shows and the repair steps have nothing to do.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/result.h"

namespace vesperine {

// Whether the desktop lets the program record screens and windows (X11: yes; Wayland: no).
bool screen_access_allowed();
// Asks the system for screen-recording access; X11 has nothing to ask.
void request_screen_access();

// The macOS System Settings address of the Screen Recording (true) or Camera (false) section.
std::string privacy_settings_address(bool screen_recording);
// Opens those settings; Linux has no such place, so this does nothing there.
void open_privacy_settings(bool screen_recording);

// Runs a permission-reset command: success, the start error, or its trimmed error output.
Status run_permission_reset(const std::vector<std::string>& argv);
// Removes a stale screen-recording grant; on Linux there is none, which comes back as a
// failure text saying so.
Status reset_screen_permission();

// The nearest folder at or above `path` (the root never) whose extension is ".app".
std::optional<std::string> app_bundle_of(const std::string& path);
// The command that starts this program again without arguments: its own executable (on Linux
// an application bundle does not exist). `executable` none: /proc/self/exe.
std::vector<std::string> relaunch_argv(const std::optional<std::string>& executable);
// Starts a new instance and returns whether it started; this one keeps running.
bool relaunch_app();

}  // namespace vesperine
