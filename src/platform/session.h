// What kind of desktop session the program runs in.
#pragma once

#include <string_view>

namespace vesperine {

// True when screens and windows can be recorded: always on X11. A Wayland session only lets
// X11 programs see their own XWayland windows, so there the answer is false.
// Worked out once and cached; cheap to ask every frame.
bool screen_capture_allowed();

// The rule itself, from the two environment values (empty when unset).
bool screen_capture_allowed_in(std::string_view session_type, std::string_view wayland_display);

}  // namespace vesperine
