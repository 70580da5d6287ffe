// Cameras that are plugged in but do not start, as the camera scan reports them on Linux.
//
// Two cases: a camera whose device node the user may not open (the usual state before the
// camera rule is installed), and a camera whose capture opened but sent no picture within
// the first-frame deadline (noted by the capture reader). The first needs the fix with
// administrator rights; the second is counted, so that repeated stalls bring the advice.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "capture/capture_device.h"
#include "capture/v4l2_cameras.h"

namespace vesperine {

// False when the user is refused access to the node (access with read and write).
using NodeAccessCheck = std::function<bool(const std::filesystem::path& node)>;
bool node_accessible(const std::filesystem::path& node);

struct StalledScan {
  std::vector<StalledCamera> stalled;
  std::vector<CameraFailure> failures;
  std::set<std::string> indexes;  // index texts of the stalled cameras' listing pairs
};

// The USB device behind a capture node: its folder name under /sys/bus/usb/devices
// ("1-2.3") with its vendor and product numbers; none for a camera not on USB.
struct UsbDevice {
  std::string name;
  uint32_t vendor_id = 0;
  uint32_t product_id = 0;
};
std::optional<UsbDevice> usb_device_of(const std::filesystem::path& node, const V4l2Roots& roots);

// Looks at the cameras of a listing (screens are skipped): refused nodes and the index texts
// in `no_frame` (camera device ids' index parts noted since the last scan) become stalled.
StalledScan find_stalled_cameras(const std::vector<VideoPair>& pairs,
                                 const std::set<std::string>& no_frame, const V4l2Roots& roots = {},
                                 const NodeAccessCheck& accessible = node_accessible);

}  // namespace vesperine
