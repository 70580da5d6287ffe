/*
 * Works out where the projector picture may go and how to word it. choose_projector_mode picks a
 * display from the stored setting, refuse_own_display tests a requested mode by display index, and
 * check_full_screen tests one by desktop rectangle. Each returns a mode, an optional message and a
 * flag that is true when full screen was refused because the main window is on that display. A
 * refusal falls back to an ordinary window.
 */
#include "ui_outputs/display_choice.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace vesperine {

// The largest centred 16:9 box. For 1920 × 1200 the height would allow 2133, so the width limits:
// 1920 × 1080 at y 60. For 2000 × 900 the height limits: 1600 × 900 at x 200.
PictureBox letterbox(float width, float height) {
  const float t = height * 16.0f / 9.0f;
  const float w = std::isnan(t) ? width : std::min(width, t);
  const float h = 9.0f * w * 0.0625f;
  return {(width - w) * 0.5f, (height - h) * 0.5f, w, h};
}

std::vector<std::string> display_names(const std::vector<DisplayInfo>& displays) {
  std::vector<std::string> names;
  names.reserve(displays.size());
  for (const DisplayInfo& d : displays) names.push_back(d.name);
  return names;
}

// Turns position and size into two corners: x 1920 with width 1280 ends at 3200. Empty for an
// index past the list or a display without a rectangle.
std::optional<DesktopRect> display_rect(const std::vector<DisplayInfo>& displays, size_t index) {
  if (index >= displays.size() || !displays[index].rect) return std::nullopt;
  const DisplayRect& r = *displays[index].rect;
  return DesktopRect{r.x, r.y, r.x + r.width, r.y + r.height};
}

// The window belongs to the display that holds its centre, the first one if displays overlap. No
// known window counts as display 0, while an empty result means that the centre lies on no listed
// display.
std::optional<size_t> main_window_display(const std::optional<WindowRect>& main_window,
                                          const std::vector<DisplayInfo>& displays) {
  if (!main_window) return 0;
  const float cx = main_window->x + main_window->width * 0.5f;
  const float cy = main_window->y + main_window->height * 0.5f;
  for (size_t i = 0; i < displays.size(); ++i) {
    if (auto rect = display_rect(displays, i); rect && rect->contains(cx, cy)) return i;
  }
  return std::nullopt;
}

// Cuts the name at its first " · " or " (", so "Display 2 · HDMI (main)" becomes "Display 2". Both
// marks begin with a plain space, so the byte-wise cut can't split a UTF-8 character. Index 2 past
// the end of the list gives "Display 3".
std::string display_short_name(const std::vector<std::string>& names, size_t index) {
  std::string name = index < names.size() ? names[index] : fmt::format("Display {}", index + 1);
  if (const size_t dot = name.find(" · "); dot != std::string::npos) name.resize(dot);
  if (const size_t paren = name.find(" ("); paren != std::string::npos) name.resize(paren);
  return name;
}

std::string output_mode_label(const OutputWindowMode& mode, const std::vector<std::string>& names) {
  switch (mode.kind) {
    case OutputWindowMode::Kind::Closed: return "No output window";
    case OutputWindowMode::Kind::Window: return "Open in a window";
    case OutputWindowMode::Kind::Mini: return "Mini window on top";
    case OutputWindowMode::Kind::Full: return "Full screen on " + display_short_name(names, mode.display);
  }
  return {};
}

// The setting counts from 1, and 0 means none chosen: 0 and 1 both give index 0, 3 gives 2.
size_t wanted_projector_index(uint64_t projector_display) {
  return projector_display == 0 ? 0 : static_cast<size_t>(projector_display - 1);
}

// Keeps the wanted display unless it is past the list or holds the main window, then takes the
// first other one with a rectangle. With two displays, the main window on 0 and setting 0, the
// projector goes to 1; with just one display it gets a window and a message.
ModeDecision choose_projector_mode(const std::vector<DisplayInfo>& displays, uint64_t projector_display,
                                   std::optional<size_t> own_display) {
  const size_t n = displays.size();
  const size_t wanted = wanted_projector_index(projector_display);
  const auto first_with_rect = [&](std::optional<size_t> skip) -> std::optional<size_t> {
    for (size_t i = 0; i < n; ++i) {
      if (skip && i == *skip) continue;
      if (displays[i].rect) return i;
    }
    return std::nullopt;
  };
  std::optional<size_t> chosen = wanted;
  if (own_display) {
    if (wanted == *own_display || wanted >= n) chosen = first_with_rect(own_display);
  } else if (wanted >= n) {
    chosen = first_with_rect(std::nullopt);
  }
  if (!chosen) return {OutputWindowMode::window(), std::string(kOneDisplayMessage), false};
  if (own_display == chosen) return {OutputWindowMode::window(), std::string(kOwnDisplayMessage), true};
  return {OutputWindowMode::full(*chosen), std::nullopt, false};
}

ModeDecision refuse_own_display(const OutputWindowMode& requested, std::optional<size_t> own_display) {
  // An empty own_display equals no index, so an unknown main window position refuses nothing here.
  if (requested.kind == OutputWindowMode::Kind::Full && own_display == requested.display) {
    return {OutputWindowMode::window(), std::string(kOwnDisplayMessage), true};
  }
  return {requested, std::nullopt, false};
}

ModeDecision check_full_screen(const OutputWindowMode& mode, const FullScreenTarget& target) {
  if (mode.kind != OutputWindowMode::Kind::Full) return {mode, std::nullopt, false};
  // The rectangle from the list goes first, the monitor's is the fallback; with neither, full
  // screen has no known place to go.
  const std::optional<DesktopRect> rect = target.list_rect ? target.list_rect : target.monitor_rect;
  if (!rect) return {OutputWindowMode::window(), std::string(kOneDisplayMessage), false};
  if (target.main_window) {
    const WindowRect& w = *target.main_window;
    if (rect->contains(w.x + w.width * 0.5f, w.y + w.height * 0.5f)) {
      return {OutputWindowMode::window(), std::string(kOwnDisplayMessage), true};
    }
  }
  return {mode, std::nullopt, false};
}

}  // namespace vesperine
