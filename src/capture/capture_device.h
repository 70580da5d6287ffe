// What the camera scan finds: cameras, capture cards and whole screens, and the records a
// platform scan can add about cameras that are present but do not start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesperine {

// One entry of the Cameras & screens panel. The source key is "c:" + id.
struct CaptureDevice {
  std::string id;     // camera: "{index}|{name}"; screen: "screen:@{n}|Screen {n+1}"
  std::string label;  // what the operator sees
  bool is_screen = false;  // screens and picked windows

  bool operator==(const CaptureDevice&) const = default;
};

// One device line of a listing: the index text exactly as listed and the device's name.
// On Linux the index is a device path (cameras) or "{w}x{h}+{x}+{y}" (screens).
struct VideoPair {
  std::string index;
  std::string name;

  bool operator==(const VideoPair&) const = default;
};

// A camera that is plugged in but does not start.
struct StalledCamera {
  std::string name;        // display name
  std::string usb_device;  // the device's folder name under /sys/bus/usb/devices, e.g. "1-2.3"
  uint32_t vendor_id = 0;
  uint32_t product_id = 0;  // failure counts are keyed "{usb_device}:{product_id}"

  bool operator==(const StalledCamera&) const = default;
};

// The key under which a stalled camera's failures are counted.
inline std::string failure_key(const StalledCamera& camera) {
  return camera.usb_device + ":" + std::to_string(camera.product_id);
}

struct CameraFailure {
  std::string key;
  bool needs_fix = false;

  bool operator==(const CameraFailure&) const = default;
};

// The one message of a camera scan.
struct DeviceScanResult {
  std::vector<CaptureDevice> devices;  // cameras first, then screens
  std::vector<StalledCamera> stalled;
  std::vector<CameraFailure> failures;
};

}  // namespace vesperine
