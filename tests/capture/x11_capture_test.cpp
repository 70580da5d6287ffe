// The Linux listing end to end: a fixture folder for the cameras, a private Xvfb with RandR
// monitors and windows for the screens and windows, read by the same code as on any platform.
#include <gtest/gtest.h>

#include "capture/device_cache.h"
#include "capture/displays.h"
#include "capture/linux_video_pairs.h"
#include "platform/xvfb_server.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace vesperine {
namespace {

// One webcam in a sysfs stand-in, and an Xvfb with two monitors, the right one primary.
class X11Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x.ready()) GTEST_SKIP() << "no Xvfb: " << x.why_not();
    sources.roots = {dir.path() / "sys", dir.path() / "dev", dir.path() / "dev" / "v4l"};
    fs::create_directories(dir.path() / "sys" / "video0");
    fs::create_directories(dir.path() / "dev" / "v4l" / "by-id");
    test::write_file(dir.path() / "dev" / "video0", "");
    fs::create_symlink("../../video0", dir.path() / "dev" / "v4l" / "by-id" / "usb-Cam_1-video-index0");
    sources.probe = [](const fs::path&) { return V4l2NodeInfo{"Pulpit Cam", true}; };
    sources.x_display = x.name();

    x.add_monitor("LEFT", 0, 0, 640, 720, false, true);
    x.add_monitor("RIGHT", 640, 0, 640, 720, true, false);
  }

  std::string camera_index() const {
    return (dir.path() / "dev" / "v4l" / "by-id" / "usb-Cam_1-video-index0").string();
  }

  test::XvfbServer x;
  test::TempDir dir;
  LinuxVideoSources sources;
};

TEST_F(X11Capture, ListsCamerasThenScreensInDisplayOrder) {
  DeviceCache cache([this](const std::string&) { return linux_video_pairs(sources); });
  const std::vector<CaptureDevice> expected = {
      {camera_index() + "|Pulpit Cam", "Pulpit Cam", false},
      {"screen:@0|Screen 1", "Screen 1", true},
      {"screen:@1|Screen 2", "Screen 2", true}};
  EXPECT_EQ(cache.list("ffmpeg"), expected);
  // The cache gives a capture the camera's path and each screen's geometry.
  EXPECT_EQ(cache.index_for_name("Pulpit Cam"), camera_index());
  EXPECT_EQ(cache.index_for_name("Capture screen 0"), "640x720+640+0");
  EXPECT_EQ(cache.index_for_name("Capture screen 1"), "640x720+0+0");
}

TEST_F(X11Capture, ListsDisplaysWithTheirPlaceOnTheDesktop) {
  const std::vector<DisplayInfo> expected = {
      {"Display 1 · RIGHT (640x720)", DisplayRect{640, 0, 640, 720}},
      {"Display 2 · LEFT (640x720)", DisplayRect{0, 0, 640, 720}}};
  EXPECT_EQ(list_displays_on(x.name()), expected);
  EXPECT_EQ(list_displays_on(":vesperine-no-such-display"), fallback_displays());
}

TEST_F(X11Capture, OffersWindowsAsCropsOfTheirScreenButNeverOurOwn) {
  x.add_window("vesperine", "Output", 700, 50, 500, 400);  // ours, and in front
  x.add_window("Testapp", "Order\tof\nservice", 700, 100, 300, 200);
  x.add_window("Tiny", "too small", 10, 10, 100, 60);
  x.add_window("vesperine", "Vesperine: church live & projection", 700, 300, 400, 300);

  DeviceCache cache([this](const std::string&) { return linux_video_pairs(sources); });
  const auto [targets, hint] = pick_capture_target_with(cache, "ffmpeg", x.name());
  EXPECT_EQ(hint, "If a window moves after you pick it, pick it again.");
  const std::vector<CaptureTarget> expected = {
      {"screen:@0|Screen 1", "Screen 1", "Whole screen", false},
      {"screen:@1|Screen 2", "Screen 2", "Whole screen", false},
      {"window:@0,60,100,300,200,640,720|Testapp · Order of service", "Testapp · Order of service",
       "\nWindow on Screen 1 (300×200)", true}};
  EXPECT_EQ(targets, expected);
}

}  // namespace
}  // namespace vesperine
