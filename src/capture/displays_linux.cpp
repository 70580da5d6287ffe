/*
 * Feeds the X desktop's monitors and windows through the shared line formats, so Linux gets its
 * displays and capture targets from the same readers as other platforms.
 */
#include "capture/device_cache.h"
#include "capture/displays.h"
#include "platform/monitors.h"
#include "platform/top_windows.h"

namespace vesperine {

std::vector<DisplayInfo> list_displays_on(const std::string& x_display) {
  const auto monitors = list_monitors(x_display);
  // An empty monitor list reaches the same fallback, because its text yields no usable line.
  if (!monitors) return fallback_displays();
  return displays_from_lines(display_lines(*monitors));
}

std::vector<DisplayInfo> list_displays() { return list_displays_on({}); }

std::pair<std::vector<CaptureTarget>, std::string> pick_capture_target_with(
    DeviceCache& cache, const std::string& ffmpeg, const std::string& x_display) {
  std::vector<CaptureDevice> screens;
  for (auto& device : cache.list(ffmpeg)) {
    // Filtering keeps the listing's order, which the target builder matches against the monitor
    // order.
    if (device.is_screen) screens.push_back(std::move(device));
  }
  std::string lines;
  if (const auto monitors = list_monitors(x_display)) {
    // Without a window list the screen lines are still written; without monitors, only whole
    // screens are offered.
    lines = window_lines(*monitors, list_top_windows(x_display).value_or(std::vector<TopWindow>{}));
  }
  return {capture_targets_from_lines(screens, lines), std::string(kCaptureChooserHint)};
}

std::pair<std::vector<CaptureTarget>, std::string> pick_capture_target(const std::string& ffmpeg) {
  return pick_capture_target_with(device_cache(), ffmpeg, {});
}

}  // namespace vesperine
