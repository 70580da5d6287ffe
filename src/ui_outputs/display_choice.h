// The rules that place an output window: the letterboxed picture inside it, the short text of a
// window mode, which display holds the main window, and which display the projector may cover.
// Pure functions on plain values, so the rules can be checked without a window system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_types.h"
#include "capture/displays.h"

namespace vesperine {

// Where the 16:9 picture goes inside a region of w × h: offset from the region's top-left
// corner and size. Bars fill the rest (above and below, or left and right).
struct PictureBox {
  float x = 0, y = 0, width = 0, height = 0;
};
PictureBox letterbox(float width, float height);

// A rectangle in desktop coordinates (min and max corners).
struct DesktopRect {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  bool contains(float x, float y) const { return min_x <= x && x <= max_x && min_y <= y && y <= max_y; }
  friend bool operator==(const DesktopRect&, const DesktopRect&) = default;
};

// The main window's rectangle as the window system reports it.
struct WindowRect {
  float x = 0, y = 0, width = 0, height = 0;
};

std::vector<std::string> display_names(const std::vector<DisplayInfo>& displays);
std::optional<DesktopRect> display_rect(const std::vector<DisplayInfo>& displays, size_t index);
// The display that holds the main window's centre (edges count, the first in list order wins);
// display 0 while the main window's rectangle is not known; none when no display holds it.
std::optional<size_t> main_window_display(const std::optional<WindowRect>& main_window,
                                          const std::vector<DisplayInfo>& displays);

// "Display 2 · HDMI-1 (1920x1080)" → "Display 2"; "Display {d+1}" when the list has no entry d.
std::string display_short_name(const std::vector<std::string>& names, size_t index);
// "No output window", "Open in a window", "Mini window on top", "Full screen on {short name}".
std::string output_mode_label(const OutputWindowMode& mode, const std::vector<std::string>& names);

// The display index the projector setting asks for (the setting is 1-based; 0 counts as 1).
size_t wanted_projector_index(uint64_t projector_display);

inline constexpr std::string_view kOwnDisplayMessage =
    "That is the display Vesperine is on, so the output opens in a window instead and the app "
    "stays usable. Move Vesperine to another display, or pick the projector display.";
inline constexpr std::string_view kOneDisplayMessage =
    "Only one display found, so the projector opens in a window. Connect the projector or TV and "
    "choose it from the right-click menu.";

// A window mode together with the message that explains a fallback, if there was one.
struct ModeDecision {
  OutputWindowMode mode;
  std::optional<std::string> toast;
  bool error = false;
};

// The in-church window's mode when the operator opens the projector (the window is closed):
// full screen on the wanted display unless that is the main window's own display or does not
// exist, then on another display with a rectangle, else in a window.
ModeDecision choose_projector_mode(const std::vector<DisplayInfo>& displays, uint64_t projector_display,
                                   std::optional<size_t> own_display);

// A requested mode as it may be used: full screen on the main window's own display becomes a
// window, with the error message.
ModeDecision refuse_own_display(const OutputWindowMode& requested, std::optional<size_t> own_display);

// The last check before a full-screen window opens, against what the window system really has:
// the display's rectangle from the list, else the rectangle of the window system's monitor with
// that number. A display that exists nowhere gives a window with the one-display message; a
// display holding the main window's centre gives a window with the own-display message. So a
// full-screen output never lands on the operator's own screen by a fallback.
struct FullScreenTarget {
  std::optional<DesktopRect> list_rect;  // from the display list
  std::optional<DesktopRect> monitor_rect;  // the window system's monitor of that number
  std::optional<WindowRect> main_window;
};
ModeDecision check_full_screen(const OutputWindowMode& mode, const FullScreenTarget& target);

}  // namespace vesperine
