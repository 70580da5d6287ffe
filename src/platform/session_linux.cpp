/*
 * Decides from environment values whether screens can be recorded: a session type of wayland or
 * x11 settles it, otherwise an empty WAYLAND_DISPLAY means yes. Changes to the environment after
 * the first cached answer go unnoticed.
 */
#include "platform/session.h"

#include <cstdlib>

namespace vesperine {

bool screen_capture_allowed_in(std::string_view session_type, std::string_view wayland_display) {
  if (session_type == "wayland") return false;
  if (session_type == "x11") return true;
  return wayland_display.empty();
}

bool screen_capture_allowed() {
  static const bool allowed = [] {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return screen_capture_allowed_in(type ? type : "", wayland ? wayland : "");
  }();
  return allowed;
}

}  // namespace vesperine
