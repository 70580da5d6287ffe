/*
 * Sorts a listing's cameras into working and stalled ones, and looks up the USB identity of the
 * stalled ones in sysfs. A camera counts as stalled when its node refuses access or its index text
 * is in the caller's no-frame set. Nothing is remembered between scans.
 */
#include "capture/stalled_cameras.h"

#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "capture/device_listing.h"

namespace fs = std::filesystem;

namespace vesperine {

namespace {

// Reads sysfs text such as "046d" as hexadecimal. A missing or empty file makes stoul throw, which
// ends as 0; so does a value beyond 32 bits, possible because unsigned long can be wider.
uint32_t read_hex_id(const fs::path& file) {
  std::ifstream in(file);
  std::string text;
  std::getline(in, text);
  try {
    size_t used = 0;
    const unsigned long value = std::stoul(text, &used, 16);
    return used == 0 || value > 0xFFFFFFFFul ? 0 : static_cast<uint32_t>(value);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

bool node_accessible(const fs::path& node) {
  // Only EACCES counts as a refusal. A node that is gone or fails in another way is reported as
  // accessible, so it does not bring up the permission advice.
  return ::access(node.c_str(), R_OK | W_OK) == 0 || errno != EACCES;
}

std::optional<UsbDevice> usb_device_of(const fs::path& node, const V4l2Roots& roots) {
  std::error_code ec;
  // The listing's index is a stable link or the node itself; its file name is "videoN".
  const fs::path resolved = fs::weakly_canonical(node, ec);
  const std::string entry = (ec ? node : resolved).filename().string();
  if (!entry.starts_with("video")) return std::nullopt;
  // sysfs: videoN/device is the USB interface ("1-2:1.0"); its parent folder is the device.
  const fs::path interface = fs::canonical(roots.sysfs / entry / "device", ec);
  if (ec) return std::nullopt;
  // For an interface folder ending in "1-2/1-2:1.0" this is the "1-2" folder. The ID files checked
  // next tell a USB device from a camera on another bus.
  const fs::path device = interface.parent_path();
  if (!fs::exists(device / "idVendor", ec) || !fs::exists(device / "idProduct", ec)) {
    return std::nullopt;
  }
  return UsbDevice{device.filename().string(), read_hex_id(device / "idVendor"),
                   read_hex_id(device / "idProduct")};
}

StalledScan find_stalled_cameras(const std::vector<VideoPair>& pairs,
                                 const std::set<std::string>& no_frame, const V4l2Roots& roots,
                                 const NodeAccessCheck& accessible) {
  StalledScan scan;
  for (const VideoPair& pair : pairs) {
    if (capture_screen_number(pair.name)) continue;
    const bool refused = !accessible(pair.index);
    if (!refused && !no_frame.contains(pair.index)) continue;
    StalledCamera camera;
    camera.name = pair.name;
    if (const auto usb = usb_device_of(pair.index, roots)) {
      camera.usb_device = usb->name;
      camera.vendor_id = usb->vendor_id;
      camera.product_id = usb->product_id;
    }
    // The key is taken once the USB fields are filled in and before the camera is moved from on
    // the next line.
    scan.failures.push_back({failure_key(camera), refused});
    scan.stalled.push_back(std::move(camera));
    scan.indexes.insert(pair.index);
  }
  return scan;
}

}  // namespace vesperine
