// The Cameras & screens panel, its preview, the USB camera card and the capture chooser on a
// real App, drawn headless.
#include "ui_sources/sources_panel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <system_error>

#include "ui_kit/panel_fixture.h"
#include "ui_sources/fix_cards.h"
#include "util/time.h"

namespace vesperine::test {
namespace {

// The library gets a picture, a video and a sound file, and the one camera is entered by hand with
// devices_scanned set, so the tests can name their tiles without a real scan.
class SourcesPanelTest : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    width = 1120;
    app->library.media = {{"/pictures/cross.png", MediaKind::Image},
                          {"/videos/intro.mp4", MediaKind::Video},
                          {"/music/hymn.mp3", MediaKind::Audio}};
    // The key before the first comma is the text the tests later pass to Background::camera and
    // look up in cam_adjust, so the spellings must stay equal.
    app->capture_devices = {{"0|Front camera", "Front camera", false}};
    app->devices_scanned = true;
  }
  std::function<void()> panel() {
    return [this] { sources_panel(620, *app, 480); };
  }
};

TEST_F(SourcesPanelTest, ATileClickSelectsWithoutChangingTheOutputs) {
  frame(panel());
  EXPECT_TRUE(has_item("tile:cross.png"));
  EXPECT_TRUE(has_item("tile:intro.mp4"));
  EXPECT_FALSE(has_item("tile:hymn.mp3"));  // sound files are not pictures
  // Taken after the first frame and compared at the end: if either click wrote to the engine, the
  // version would differ.
  const uint64_t version = app->engine->version();
  click("tile:cross.png", panel());
  ASSERT_TRUE(app->preview_source);
  EXPECT_EQ(*app->preview_source, Background::image("/pictures/cross.png"));
  click("tile:cross.png", panel());  // again: stays selected
  EXPECT_EQ(*app->preview_source, Background::image("/pictures/cross.png"));
  EXPECT_EQ(app->engine->version(), version);
  // A picture shows the placement buttons but no framing.
  EXPECT_TRUE(has_item("place:Show full picture"));
  EXPECT_FALSE(has_item("framing:Wide"));
}

TEST_F(SourcesPanelTest, ShowFullPictureTakesTheSourceOutOfTheCorner) {
  const Background cam = Background::camera("0|Front camera");
  // The camera starts in the corner of both outputs, so the button has two things to do: make it
  // the background and empty the corner. Otherwise the same picture would show twice.
  app->engine->set_pip(cam, PipLayout::Corner, ClickTarget::Both);
  app->preview_source = cam;
  frame(panel());
  click("place:Show full picture", panel());
  const LiveState live = app->engine->snapshot();
  for (const OutputLive& out : live.outputs) {
    EXPECT_EQ(out.background, cam);
    EXPECT_FALSE(out.pip);
  }
}

TEST_F(SourcesPanelTest, CornerChipsFollowTheClickTarget) {
  // Mirroring must be off here: with it on, corner_output sends StreamOnly to output 0, and the
  // checks on output 1 below would fail.
  app->engine->mirror_off();
  app->click_target = ClickTarget::StreamOnly;
  app->preview_source = Background::image("/pictures/cross.png");
  frame(panel());
  click("size:Large", panel());
  LiveState live = app->engine->snapshot();
  EXPECT_FLOAT_EQ(live.outputs[1].pip_size, 0.48f);
  // Output 0 is the screen, which StreamOnly leaves out: it keeps 0.36 while the stream goes to
  // 0.48.
  EXPECT_FLOAT_EQ(live.outputs[0].pip_size, 0.36f);
  move_away();
  frame(panel());
  click("corner:Bottom left", panel());
  live = app->engine->snapshot();
  // Bottom left is corner 2. Output 0 stays at corner 1, so the chip too changed the stream alone.
  EXPECT_EQ(live.outputs[1].pip_corner, 2);
  EXPECT_EQ(live.outputs[0].pip_corner, 1);
}

TEST_F(SourcesPanelTest, FramingIsWrittenOnlyAfterAChange) {
  app->preview_source = Background::camera("0|Front camera");
  // With the pointer away, two frames are only drawing. An entry in cam_adjust after them would
  // mean that showing the framing controls already stores a value.
  move_away();
  frame(panel());
  frame(panel());
  EXPECT_TRUE(app->engine->snapshot().cam_adjust.empty());
  click("framing:Pulpit", panel());
  const auto adjust = app->engine->snapshot().cam_adjust;
  ASSERT_EQ(adjust.count("0|Front camera"), 1u);
  // The Pulpit preset is zoom 2, no sideways shift and -0.2 in y, stored under the camera's own
  // key.
  EXPECT_EQ(adjust.at("0|Front camera"), (CamAdjust{2.0f, 0.0f, -0.2f}));
}

TEST_F(SourcesPanelTest, BackToOnePicture) {
  app->engine->set_pip(Background::camera("0|Front camera"), PipLayout::Side, ClickTarget::Both);
  frame(panel());
  click("back_to_one_picture:Screen & stream", panel());
  const LiveState live = app->engine->snapshot();
  EXPECT_FALSE(live.outputs[0].pip);
  EXPECT_FALSE(live.outputs[1].pip);
}

TEST_F(SourcesPanelTest, ScanWithoutFfmpeg) {
  // Without FFmpeg neither call can scan. The flag says whether the user asked, and only then is
  // there a toast; exactly one after both calls shows the first was silent.
  app->ffmpeg.reset();
  start_device_scan(*app, false);
  EXPECT_TRUE(app->toasts.empty());  // an automatic scan says nothing
  start_device_scan(*app, true);
  ASSERT_EQ(app->toasts.size(), 1u);
  EXPECT_EQ(app->toasts[0].text, "Cameras and screen capture need FFmpeg. Open Stream setup to add it.");
  EXPECT_FALSE(app->device_scan_rx);
}

TEST_F(SourcesPanelTest, OneScanAtATimeAndTheManualFlagIsKept) {
  app->ffmpeg = FfmpegInfo{"/usr/bin/ffmpeg", "", {}, false};
  start_device_scan(*app, false);
  ASSERT_TRUE(app->device_scan_rx);
  EXPECT_FALSE(app->manual_scan);
  // The start time is stamped when a scan begins, so an unchanged stamp after the second call
  // proves that no second scan began.
  const double started = app->last_discovery;
  EXPECT_GT(started, std::numeric_limits<double>::lowest());
  start_device_scan(*app, true);  // while one runs: remembered, no second scan
  EXPECT_TRUE(app->manual_scan);
  EXPECT_EQ(app->last_discovery, started);
  RecvStatus status = RecvStatus::Empty;
  // What the scan finds does not matter, only that an answer arrives within 20 seconds, whether or
  // not FFmpeg is at that path.
  auto result = app->device_scan_rx->recv_for(std::chrono::seconds(20), &status);
  EXPECT_TRUE(result) << "no scan result";
}

TEST_F(SourcesPanelTest, AStalledCameraBringsTheUsbCameraCard) {
  // What the camera scan gives for a camera the user may not open: no camera tile, the camera
  // stalled, the fix needed.
  app->capture_devices = {{"screen:@0|Screen 1", "Screen 1", true}};
  app->stuck_cameras = {{"Webcam C270", "1-2", 0x046d, 0x0825}};
  frame(panel());
  EXPECT_FALSE(has_item("start_camera"));  // "Starting Webcam C270…" while it may still start
  EXPECT_FALSE(has_item("usb_try_again"));

  // The key is the camera's second field and its last number in decimal: 0x0825 is 2085. A key
  // written in hex would not match, and the card would stay hidden.
  app->camera_restarts = {{"1-2:2085", 3}};  // silent three times: the advice
  frame(panel());
  EXPECT_TRUE(has_item("usb_try_again"));

  app->camera_fix_needed = true;
  frame(panel());
  EXPECT_TRUE(has_item("start_camera"));
}

TEST_F(SourcesPanelTest, CameraFixResultsCancelledIsSilent) {
  // Hands the app a finished fix as the worker would. The channel has room for one item, so the
  // send returns before anyone receives; one housekeeping pass must then take the result and drop
  // the receiver.
  const auto deliver = [&](Status result) {
    auto [tx, rx] = bounded_channel<Status>(1);
    (void)tx.send(std::move(result));
    app->camera_fix_rx = std::move(rx);
    sources_housekeeping(*app, now_s());
    EXPECT_FALSE(app->camera_fix_rx);
  };
  // The error text itself decides: "cancelled" gives no toast, while another text is shown after
  // "Couldn't start the camera: ".
  deliver(Error{"cancelled"});
  EXPECT_TRUE(app->toasts.empty());
  deliver(Error{"the helper could not run"});
  EXPECT_EQ((app->toasts.empty() ? std::string() : app->toasts.back().text), "Couldn't start the camera: the helper could not run");
  // Success has to undo all three: the need for a fix, the counted failures and the time of the
  // last scan.
  app->camera_fix_needed = true;
  app->camera_restarts["c:cam"] = 3;
  app->last_discovery = 100.0;
  deliver(Status{});
  EXPECT_FALSE(app->camera_fix_needed);
  EXPECT_TRUE(app->camera_restarts.empty());
  // No clock reading is this low, so the stamp was reset and not merely renewed.
  EXPECT_LT(app->last_discovery, -1e300);
}

// Draws the card alone with a starter that counts its calls and drops the work it is given. No
// helper runs, so a started fix stays pending for the rest of the test.
class UsbCameraCardTest : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    app->stuck_cameras = {{"Logitech C920", "1-2", 0x046d, 0x082d}};
    app->camera_fix_needed = true;
  }
  std::function<void()> card() {
    return [this] {
      usb_camera_card(*app, "Logitech C920", [this](std::function<void()>) {
        ++starts;
        // The same error std::thread throws when the system has no room for another thread.
        if (fail_start) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      });
    };
  }
  int starts = 0;
  bool fail_start = false;
};

TEST_F(UsbCameraCardTest, StartsOneFixAndWaitsForIt) {
  frame(card());
  click("start_camera", card());
  EXPECT_EQ(starts, 1);
  EXPECT_TRUE(app->camera_fix_rx);
  click("start_camera", card());  // "Starting…" cannot be pressed
  EXPECT_EQ(starts, 1);
}

TEST_F(UsbCameraCardTest, AThreadThatCannotStartIsAToastNotACrash) {
  fail_start = true;
  frame(card());
  click("start_camera", card());
  EXPECT_EQ(starts, 1);
  // A receiver left behind would keep the card waiting for a result that no thread will send.
  EXPECT_FALSE(app->camera_fix_rx);
  ASSERT_FALSE(app->toasts.empty());
  EXPECT_TRUE(app->toasts.back().error);
}

TEST_F(UsbCameraCardTest, TryAgainAfterRepeatedFailures) {
  // With no fix needed, three failures alone must bring the button. The key again ends in decimal:
  // 0x082d is 2093.
  app->camera_fix_needed = false;
  app->camera_restarts = {{"1-2:2093", 3}};
  app->last_discovery = 100.0;
  frame(card());
  click("usb_try_again", card());
  EXPECT_TRUE(app->camera_restarts.empty());
  EXPECT_EQ(app->last_discovery, std::numeric_limits<double>::lowest());
}

class ChooserTest : public PanelFixture {
 protected:
  std::function<void()> window() {
    return [this] {
      // Cleared before every draw, so a true value after a click was set by the last frame drawn.
      refresh = false;
      capture_chooser_window(refresh, targets, "If a window moves after you pick it, pick it again.", filter,
                             picked);
    };
  }
  // One whole screen and one window, told apart by the last field.
  std::vector<CaptureTarget> targets{
      {"screen:@0|Screen 1", "Screen 1", "Whole screen", false},
      {"window:@0,10,10,800,600,1920,1080|Notes", "Editor \u00B7 Notes", "\nWindow on Screen 1 (800\u00D7600)", true},
  };
  std::string filter;
  bool refresh = false;
  std::optional<CaptureTarget> picked;
};

TEST_F(ChooserTest, SearchAndPick) {
  // The window's detail line does contain "Screen 1", yet the window is hidden: the search looks
  // at the title, in any letter case.
  filter = "screen";
  frame(window());
  EXPECT_TRUE(has_item("target:Screen 1"));
  EXPECT_FALSE(has_item("target:Editor \u00B7 Notes"));
  filter.clear();
  frame(window());
  click("target:Editor \u00B7 Notes", window());
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->key, targets[1].key);
  click("chooser_refresh", window());
  EXPECT_TRUE(refresh);
}

}  // namespace
}  // namespace vesperine::test
