// The device listing on Linux: V4L2 cameras, then the X screens as "Capture screen {k}" with
// their geometry "{w}x{h}+{x}+{y}" as index text, in the display order (primary first).
#pragma once

#include <string>
#include <vector>

#include "capture/capture_device.h"
#include "capture/v4l2_cameras.h"
#include "platform/monitors.h"

namespace vesperine {

struct LinuxVideoSources {
  V4l2Roots roots;
  V4l2Probe probe = query_v4l2_node;
  std::string x_display;  // empty: the DISPLAY environment variable
};

// The screen pairs for monitors already in display order.
std::vector<VideoPair> screen_pairs(const std::vector<Monitor>& monitors);

// Cameras, then screens (none when no X server answers).
std::vector<VideoPair> linux_video_pairs(const LinuxVideoSources& sources);

}  // namespace vesperine
