// A real x11grab capture of a private Xvfb screen through the manager.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "media/media.h"
#include "util/subprocess.h"

namespace vesperine {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Looks in three fixed folders and does not read PATH.
bool on_path(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    if (::access((fs::path(dir) / name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Polls every 20 ms and tries once more after the deadline, so the predicate runs at least once
// even with a zero limit. It may run many times, so any side effect in it must bear repeating.
template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return pred();
}

// The geometry the Linux device listing caches for each screen.
class ScreenLookup : public CaptureDeviceLookup {
 public:
  void refresh_device_cache(const std::string&) override {}
  // The values read width x height + left + top. Screen 1 is the 640x480 region starting at x =
  // 640, which fits inside the 1280x1024 X screen. Names count from zero, like the index after @
  // in a key.
  std::optional<std::string> device_index_for_name(const std::string& name) const override {
    if (name == "Capture screen 0") return "1280x1024+0+0";
    if (name == "Capture screen 1") return "640x480+640+0";
    return std::nullopt;
  }
};

class X11Grab : public ::testing::Test {
 protected:
  // Starts a private X server, or skips the test when a program is absent or no server comes up.
  // TearDown runs after a skip as well, so it has to cope with xvfb_ being null.
  void SetUp() override {
    if (!on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    if (!fs::exists("/usr/bin/ffmpeg")) GTEST_SKIP() << "no /usr/bin/ffmpeg";
    // Seeding with the process id makes test programs running side by side likely to try different
    // display numbers.
    std::mt19937 rng(static_cast<unsigned>(::getpid()));
    for (int attempt = 0; attempt < 20 && !xvfb_; ++attempt) {
      const std::string n = std::to_string(200 + rng() % 500);
      std::string socket = "/tmp/.X11-unix/X";
      socket += n;
      std::string lock = "/tmp/.X";
      lock += n;
      lock += "-lock";
      // Either file means the number is taken or was left behind by a server that died. Trying
      // another uses up one of the 20 attempts.
      if (fs::exists(socket) || fs::exists(lock)) continue;
      display_ = ":";
      display_ += n;
      SpawnOptions options;
      options.argv = {"Xvfb", display_, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
      options.stdout_to_null = true;
      options.stderr_to_null = true;
      auto spawned = Subprocess::spawn(options);
      if (!spawned) GTEST_SKIP() << spawned.error();
      xvfb_ = std::move(spawned.value());
      // The socket alone proves little: another server may have claimed the number after the check
      // above, making ours exit. Only a socket together with our own live process counts,
      // otherwise the next number is tried.
      if (!eventually([&] { return fs::exists(socket) || !xvfb_->running(); }, 10s) ||
          !xvfb_->running()) {
        xvfb_.reset();
      }
    }
    if (!xvfb_) GTEST_SKIP() << "could not start Xvfb";
  }
  void TearDown() override {
    // Media goes first, so that its captures are torn down while the X server they read from is
    // still running.
    media_.reset();
    if (xvfb_) xvfb_->stop(2.0);
  }

  std::string display_;
  std::unique_ptr<Subprocess> xvfb_;
  std::unique_ptr<Media> media_;
};

// The window key reduces to the key of the screen listed beside it, so one capture of the X server
// can feed both the full frame and the crop.
TEST_F(X11Grab, ScreenAndWindowFromTheXServer) {
  MediaOptions options;
  options.inputs = make_linux_capture_inputs(display_);
  media_ = std::make_unique<Media>(make_ffmpeg_path_handle("/usr/bin/ffmpeg"), nullptr, options);
  media_->set_device_lookup(std::make_shared<ScreenLookup>());
  const std::string screen = "c:screen:@0|Screen 1";
  const std::string window = "c:window:@0,100,100,400,300,1280,1024|xterm · shell";
  media_->sync_sources({{screen, 0}, {window, 0}}, {window}, 1280, 720);

  CaptureFramePtr frame;
  // The predicate also stores the frame, so the checks below look at the very one that ended the
  // wait.
  ASSERT_TRUE(eventually([&] { return (frame = media_->latest_frame(screen)) != nullptr; }, 20s))
      << media_->source_error(screen).value_or("no message");
  EXPECT_EQ(frame->width, 1920u);
  EXPECT_EQ(frame->height, 1080u);
  EXPECT_EQ(frame->pixels.size(), size_t{1920} * 1080 * 4);
  // 1280x1024 fitted into 1920x1080: 1350 wide, bars of 285 on each side.
  const uint8_t* bar = &frame->pixels[(size_t{540} * 1920 + 100) * 4];
  EXPECT_EQ(bar[0] + bar[1] + bar[2], 0);

  // Asked for once, without polling: the crop must be ready as soon as its screen has a frame.
  const CaptureFramePtr crop = media_->latest_frame(window);
  ASSERT_TRUE(crop);
  EXPECT_EQ(crop->width, 1280u);
  EXPECT_EQ(crop->height, 720u);
  EXPECT_FALSE(media_->source_error(screen));

  // The second screen is a region of the same X screen.
  const std::string second = "c:screen:@1|Screen 2";
  media_->sync_sources({{second, 0}}, {second}, 1280, 720);
  // Checked without waiting, so the active key has to change within sync_sources, before the new
  // capture has delivered anything.
  EXPECT_EQ(media_->active_screen_key(), second);
  ASSERT_TRUE(eventually([&] { return media_->latest_frame(second) != nullptr; }, 20s))
      << media_->source_error(second).value_or("no message");
}

TEST_F(X11Grab, ScreenOutsideTheDisplaySaysSo) {
  MediaOptions options;
  // SetUp picks numbers from 200 to 699, so the added zero gives 2000 to 6990, which no other run
  // of this fixture uses. The lookup still returns a geometry for the screen.
  options.inputs = make_linux_capture_inputs(display_ + "0");  // a display nobody serves
  media_ = std::make_unique<Media>(make_ffmpeg_path_handle("/usr/bin/ffmpeg"), nullptr, options);
  media_->set_device_lookup(std::make_shared<ScreenLookup>());
  const std::string screen = "c:screen:@0|Screen 1";
  media_->sync_sources({{screen, 0}}, {}, 1280, 720);
  const std::string gone = "That screen isn't connected any more. Choose it again";
  EXPECT_TRUE(eventually([&] { return media_->source_error(screen) == gone; }, 20s))
      << media_->source_error(screen).value_or("no message");
}

}  // namespace
}  // namespace vesperine
