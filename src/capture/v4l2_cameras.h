// Cameras and capture cards on Linux, from the kernel's video4linux class folder.
//
// Only nodes that can capture video are kept (a USB camera's second node carries metadata and
// shares the camera's name). Each camera's index text is a path that FFmpeg's v4l2 input opens
// and that stays the same across replugging where the system makes one: the /dev/v4l/by-id
// link, else the /dev/v4l/by-path link (same USB port), else /dev/videoN.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture_device.h"

namespace vesperine {

// What opening a node and asking for its capabilities told.
struct V4l2NodeInfo {
  std::string card;       // the driver's name for the device
  bool can_capture = false;  // single-planar video capture (what FFmpeg's v4l2 input reads)
};

// nullopt when the node could not be opened (busy, no permission, gone).
using V4l2Probe = std::function<std::optional<V4l2NodeInfo>(const std::filesystem::path& node)>;

// Opens the node and asks VIDIOC_QUERYCAP.
std::optional<V4l2NodeInfo> query_v4l2_node(const std::filesystem::path& node);

struct V4l2Roots {
  std::filesystem::path sysfs = "/sys/class/video4linux";
  std::filesystem::path dev = "/dev";      // where videoN nodes are
  std::filesystem::path v4l = "/dev/v4l";  // by-id and by-path link folders
};

// (index text, name) per capture node, in node-number order. A node that cannot be opened is
// still listed under its sysfs name when it is a device's first node, so the operator sees the
// camera and its capture reports why it fails.
std::vector<VideoPair> list_v4l2_cameras(const V4l2Roots& roots = {},
                                         const V4l2Probe& probe = query_v4l2_node);

}  // namespace vesperine
