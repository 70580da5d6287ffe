// Displays and windows: the display list for the in-church output window, and the screens
// and windows the capture chooser offers.
//
// Both come as tab-separated lines in one fixed format each, whatever the platform produces
// them from (macOS scripts, X11 here):
//   display line: name, "{pw}x{ph}", x, y, width, height
//   screen line:  "S", position, x, y, width, height, scale
//   window line:  "W", owner, title, X, Y, W, H
// Display and screen lines have their origin at the bottom left of the first display, y
// growing upwards; window bounds have it at the top left, y growing downwards.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "capture/capture_device.h"
#include "platform/monitors.h"
#include "platform/top_windows.h"

namespace vesperine {

struct DisplayRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const DisplayRect&) const = default;
};

struct DisplayInfo {
  std::string name;  // "Display {i} · {name} ({pw}x{ph})", or "Display {i}" in the fallback
  std::optional<DisplayRect> rect;  // points, origin top left of the first display
  bool operator==(const DisplayInfo&) const = default;
};

struct CaptureTarget {
  std::string key;     // a screen's device id, or "window:@{n},{x},{y},{w},{h},{sw},{sh}|{label}"
  std::string label;   // "Screen {n+1}", or "{owner} · {title}" (owner alone without a title)
  std::string detail;  // "Whole screen", or "\nWindow on {screen} ({W}×{H})"
  bool is_window = false;
  bool operator==(const CaptureTarget&) const = default;
};

inline constexpr std::string_view kCaptureChooserHint =
    "If a window moves after you pick it, pick it again.";

// "Display {i}" for i = first..last, without rectangles.
std::vector<DisplayInfo> fallback_displays(int first = 1, int last = 3);

// The display list from display lines; the fallback when no line is usable.
std::vector<DisplayInfo> displays_from_lines(std::string_view text);

// Screen targets for the screen devices (in order), then every window of the window lines
// that can be cut out of one of those screens.
std::vector<CaptureTarget> capture_targets_from_lines(
    const std::vector<CaptureDevice>& screen_devices, std::string_view text);

// The two line formats written from the X desktop (monitors in display order). X11 has its
// origin at the top left already: y is written as H0 - (y + h), H0 the first monitor's
// height, which the readers above turn back into y. The scale is always 1.
std::string display_lines(const std::vector<Monitor>& monitors);
std::string window_lines(const std::vector<Monitor>& monitors,
                         const std::vector<TopWindow>& windows);

class DeviceCache;

// The connected displays, in display order; never empty.
std::vector<DisplayInfo> list_displays();
// The same for a named X display (":1"); empty for the DISPLAY environment variable.
std::vector<DisplayInfo> list_displays_on(const std::string& x_display);

// Screens first, then windows, and the hint for the chooser. Runs on the calling thread.
std::pair<std::vector<CaptureTarget>, std::string> pick_capture_target(const std::string& ffmpeg);
// The same with a given device cache (whose listing supplies the screens) and X display.
std::pair<std::vector<CaptureTarget>, std::string> pick_capture_target_with(
    DeviceCache& cache, const std::string& ffmpeg, const std::string& x_display);

}  // namespace vesperine
