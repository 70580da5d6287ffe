// Cameras that are plugged in but do not start: found in a sysfs stand-in, and reported by the
// camera scan in place of their tiles.
#include "capture/stalled_cameras.h"

#include <gtest/gtest.h>

#include "capture/device_cache.h"
#include "capture/device_lookup.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace vesperine {
namespace {

// /sys/class/video4linux/videoN/device links to a USB interface folder "{usb}:1.0" inside its
// USB device folder "{usb}", which holds the vendor and product numbers.
class UsbCameras {
 public:
  UsbCameras() {
    roots.sysfs = dir.path() / "sys" / "class" / "video4linux";
    roots.dev = dir.path() / "dev";
    roots.v4l = dir.path() / "dev" / "v4l";
    fs::create_directories(roots.sysfs);
    fs::create_directories(roots.v4l / "by-id");
  }

  // Returns the camera's listing pair, indexed by its by-id link as the real listing does.
  VideoPair camera(unsigned n, const std::string& usb, const std::string& vendor,
                   const std::string& product, const std::string& name) {
    const fs::path device = dir.path() / "sys" / "devices" / "usb1" / usb;
    fs::create_directories(device / (usb + ":1.0"));
    test::write_file(device / "idVendor", vendor + "\n");
    test::write_file(device / "idProduct", product + "\n");
    const std::string entry = "video" + std::to_string(n);
    fs::create_directories(roots.sysfs / entry);
    fs::create_symlink(device / (usb + ":1.0"), roots.sysfs / entry / "device");
    test::write_file(roots.dev / entry, "");
    const fs::path link = roots.v4l / "by-id" / ("usb-" + name + "-video-index0");
    fs::create_symlink(roots.dev / entry, link);
    return {link.string(), name};
  }

  test::TempDir dir;
  V4l2Roots roots;
};

TEST(StalledCameras, RefusedNodesNeedTheFixAndSilentCamerasAreCounted) {
  UsbCameras usb;
  const VideoPair refused = usb.camera(0, "1-2.3", "046d", "0825", "Webcam C270");
  const VideoPair silent = usb.camera(2, "1-4", "1b3f", "2247", "Capture card");
  const VideoPair fine = usb.camera(4, "2-1", "0c45", "6366", "Room camera");
  const VideoPair screen{"1920x1080+0+0", "Capture screen 0"};
  const auto accessible = [&](const fs::path& node) { return node.string() != refused.index; };

  const StalledScan scan = find_stalled_cameras({refused, silent, fine, screen}, {silent.index},
                                                usb.roots, accessible);
  EXPECT_EQ(scan.stalled, (std::vector<StalledCamera>{{"Webcam C270", "1-2.3", 0x046d, 0x0825},
                                                      {"Capture card", "1-4", 0x1b3f, 0x2247}}));
  EXPECT_EQ(scan.failures, (std::vector<CameraFailure>{{"1-2.3:2085", true}, {"1-4:8775", false}}));
  EXPECT_EQ(scan.indexes, (std::set<std::string>{refused.index, silent.index}));
}

TEST(StalledCameras, TheScanReportsThemInPlaceOfTilesAndEachSilenceOnce) {
  UsbCameras usb;
  const VideoPair refused = usb.camera(0, "1-2", "046d", "0825", "Webcam");
  const VideoPair silent = usb.camera(2, "1-4", "1b3f", "2247", "Capture card");
  const std::vector<VideoPair> pairs{refused, silent, {"1920x1080+0+0", "Capture screen 0"}};
  DeviceCache cache([&](const std::string&) { return std::optional(pairs); }, {},
                    [&](const std::vector<VideoPair>& listed, const std::set<std::string>& no_frame) {
                      return find_stalled_cameras(listed, no_frame, usb.roots, [&](const fs::path& node) {
                        return node.string() != refused.index;
                      });
                    });
  // The capture reader reports through the lookup that the media manager holds.
  make_device_lookup(cache)->note_camera_stalled(silent.index + "|" + silent.name);

  const DeviceScanResult first = cache.scan("ffmpeg");
  ASSERT_EQ(first.devices.size(), 1u);  // only the screen gets a tile
  EXPECT_TRUE(first.devices[0].is_screen);
  ASSERT_EQ(first.stalled.size(), 2u);
  EXPECT_EQ(first.failures[1], (CameraFailure{"1-4:8775", false}));

  // The silent camera is listed and tried again; the refused one stays stalled until fixed.
  const DeviceScanResult second = cache.scan("ffmpeg");
  ASSERT_EQ(second.devices.size(), 2u);
  EXPECT_EQ(second.devices[0].label, "Capture card");
  EXPECT_EQ(second.stalled, (std::vector<StalledCamera>{{"Webcam", "1-2", 0x046d, 0x0825}}));
  // The cache still finds every camera by name, stalled or not.
  EXPECT_EQ(cache.index_for_name("Webcam"), refused.index);
}

TEST(StalledCameras, ACameraNotOnUsbHasNoUsbName) {
  UsbCameras usb;
  const VideoPair camera{(usb.roots.dev / "video7").string(), "PCI capture"};
  const StalledScan scan = find_stalled_cameras({camera}, {camera.index}, usb.roots,
                                                [](const fs::path&) { return true; });
  ASSERT_EQ(scan.stalled.size(), 1u);
  EXPECT_EQ(scan.stalled[0].usb_device, "");
  EXPECT_EQ(scan.failures[0].key, ":0");
}

}  // namespace
}  // namespace vesperine
