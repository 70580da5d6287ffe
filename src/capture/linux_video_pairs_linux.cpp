/*
 * Builds the Linux listing by appending the X screens to the V4L2 cameras; when the monitors
 * cannot be listed, the cameras are returned alone.
 */
#include "capture/linux_video_pairs.h"

#include <fmt/format.h>

namespace vesperine {

std::vector<VideoPair> screen_pairs(const std::vector<Monitor>& monitors) {
  std::vector<VideoPair> pairs;
  for (size_t k = 0; k < monitors.size(); ++k) {
    const Monitor& m = monitors[k];
    // A 1920x1080 monitor at x = 1920, y = 0 in second place becomes "1920x1080+1920+0" with the
    // name "Capture screen 1".
    pairs.push_back({fmt::format("{}x{}+{}+{}", m.width, m.height, m.x, m.y),
                     fmt::format("Capture screen {}", k)});
  }
  return pairs;
}

std::vector<VideoPair> linux_video_pairs(const LinuxVideoSources& sources) {
  std::vector<VideoPair> pairs = list_v4l2_cameras(sources.roots, sources.probe);
  if (auto monitors = list_monitors(sources.x_display)) {
    auto screens = screen_pairs(*monitors);
    pairs.insert(pairs.end(), screens.begin(), screens.end());
  }
  return pairs;
}

}  // namespace vesperine
