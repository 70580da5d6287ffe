#include "capture/v4l2_cameras.h"

#include <gtest/gtest.h>

#include <map>

#include "capture/device_listing.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace vesperine {
namespace {

// A folder standing in for /sys/class/video4linux and /dev, and the probe results that opening
// each node would give.
class V4l2Fixture {
 public:
  V4l2Fixture() {
    roots.sysfs = dir.path() / "sys";
    roots.dev = dir.path() / "dev";
    roots.v4l = dir.path() / "dev" / "v4l";
    fs::create_directories(roots.sysfs);
    fs::create_directories(roots.v4l / "by-id");
    fs::create_directories(roots.v4l / "by-path");
  }

  // A node; `info` none: opening it fails.
  void node(unsigned n, std::string sysfs_name, std::string index,
            std::optional<V4l2NodeInfo> info) {
    const std::string entry = "video" + std::to_string(n);
    fs::create_directories(roots.sysfs / entry);
    test::write_file(roots.sysfs / entry / "name", sysfs_name + "\n");
    test::write_file(roots.sysfs / entry / "index", index + "\n");
    test::write_file(roots.dev / entry, "");
    probes[(roots.dev / entry).string()] = std::move(info);
  }

  void link(const std::string& kind, const std::string& name, unsigned n) {
    fs::create_symlink("../../video" + std::to_string(n), roots.v4l / kind / name);
  }

  std::vector<VideoPair> list() const {
    return list_v4l2_cameras(roots, [this](const fs::path& node) { return probes.at(node.string()); });
  }

  std::string by_id(const std::string& name) const { return (roots.v4l / "by-id" / name).string(); }
  std::string by_path(const std::string& name) const {
    return (roots.v4l / "by-path" / name).string();
  }

  test::TempDir dir;
  V4l2Roots roots;
  std::map<std::string, std::optional<V4l2NodeInfo>> probes;
};

V4l2NodeInfo capture(std::string card) { return {std::move(card), true}; }
V4l2NodeInfo metadata(std::string card) { return {std::move(card), false}; }

TEST(V4l2Cameras, KeepsCaptureNodesWithStableIds) {
  V4l2Fixture f;
  // A webcam: its capture node and its metadata node, with by-id and by-path links.
  f.node(0, "HD Pro Webcam C920", "0", capture("HD Pro Webcam C920"));
  f.node(1, "HD Pro Webcam C920", "1", metadata("HD Pro Webcam C920"));
  f.link("by-id", "usb-046d_HD_Pro_Webcam_C920_8E2A-video-index0", 0);
  f.link("by-id", "usb-046d_HD_Pro_Webcam_C920_8E2A-video-index1", 1);
  f.link("by-path", "pci-0000:00:14.0-usb-0:1:1.0-video-index0", 0);
  // A capture card with a port link only.
  f.node(2, "USB Video: USB Video", "0", capture("USB Video: USB Video"));
  f.link("by-path", "pci-0000:00:14.0-usb-0:2:1.0-video-index0", 2);
  // Not capture devices at all.
  fs::create_directories(f.roots.sysfs / "v4l-subdev0");
  fs::create_directories(f.roots.sysfs / "vbi0");
  // A node the driver names with characters that would break an id or a listing line.
  f.node(10, "x", "0", capture("Cam|Link\t4K\n"));

  const std::vector<VideoPair> expected = {
      {f.by_id("usb-046d_HD_Pro_Webcam_C920_8E2A-video-index0"), "HD Pro Webcam C920"},
      {f.by_path("pci-0000:00:14.0-usb-0:2:1.0-video-index0"), "USB Video: USB Video"},
      {(f.roots.dev / "video10").string(), "Cam/Link 4K"},
  };
  EXPECT_EQ(f.list(), expected);
  // The devices the panel shows from it: one camera, not "C920 (1)" and "C920 (2)".
  const auto devices = pairs_to_devices(f.list());
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[0].label, "HD Pro Webcam C920");
  EXPECT_EQ(devices[0].id, f.by_id("usb-046d_HD_Pro_Webcam_C920_8E2A-video-index0") +
                               "|HD Pro Webcam C920");
}

TEST(V4l2Cameras, AnIdSurvivesRenumbering) {
  // The same camera after replugging came back as video4 instead of video0.
  V4l2Fixture before, after;
  before.node(0, "C920", "0", capture("C920"));
  before.link("by-id", "usb-046d_C920_8E2A-video-index0", 0);
  after.node(2, "Other", "0", capture("Other"));
  after.node(4, "C920", "0", capture("C920"));
  after.link("by-id", "usb-046d_C920_8E2A-video-index0", 4);

  const auto id_before = pairs_to_devices(before.list()).at(0).id;
  const auto devices_after = pairs_to_devices(after.list());
  ASSERT_EQ(devices_after.size(), 2u);
  EXPECT_EQ(devices_after[1].label, "C920");
  EXPECT_EQ(id_before.substr(id_before.find("/dev/v4l/")),
            devices_after[1].id.substr(devices_after[1].id.find("/dev/v4l/")));
}

TEST(V4l2Cameras, NodesThatCannotBeOpenedKeepTheirFirstNodeByItsSysfsName) {
  V4l2Fixture f;
  f.node(0, "Busy Cam", "0", std::nullopt);   // listed, so its capture can tell what is wrong
  f.node(1, "Busy Cam", "1", std::nullopt);   // its metadata node: not listed
  f.node(2, "", "", std::nullopt);            // no name, no index: a placeholder name
  const std::vector<VideoPair> expected = {
      {(f.roots.dev / "video0").string(), "Busy Cam"},
      {(f.roots.dev / "video2").string(), "Video device 2"},
  };
  EXPECT_EQ(f.list(), expected);
}

TEST(V4l2Cameras, IdenticalCamerasWithoutSerialUseTheirPorts) {
  // Two cameras of one model without serial numbers share one by-id name; the system keeps a
  // single link, pointing at either camera after a replug.
  V4l2Fixture f;
  f.node(0, "USB Camera", "0", capture("USB Camera"));
  f.node(2, "USB Camera", "0", capture("USB Camera"));
  f.link("by-id", "usb-Generic_USB_Camera-video-index0", 2);
  f.link("by-path", "pci-0000:00:14.0-usb-0:1:1.0-video-index0", 0);
  f.link("by-path", "pci-0000:00:14.0-usb-0:3:1.0-video-index0", 2);
  const std::vector<VideoPair> expected = {
      {f.by_path("pci-0000:00:14.0-usb-0:1:1.0-video-index0"), "USB Camera"},
      {f.by_path("pci-0000:00:14.0-usb-0:3:1.0-video-index0"), "USB Camera"},
  };
  EXPECT_EQ(f.list(), expected);
  const auto devices = pairs_to_devices(f.list());
  EXPECT_EQ(devices[0].label, "USB Camera (1)");
  EXPECT_EQ(devices[1].label, "USB Camera (2)");
}

TEST(V4l2Cameras, MissingFoldersGiveNothing) {
  V4l2Roots roots{"/nonexistent/sys", "/nonexistent/dev", "/nonexistent/v4l"};
  EXPECT_TRUE(list_v4l2_cameras(roots, [](const fs::path&) { return std::nullopt; }).empty());
}

}  // namespace
}  // namespace vesperine
