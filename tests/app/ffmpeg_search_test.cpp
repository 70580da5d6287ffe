// "Look again" and a chosen FFmpeg file: the search runs off the UI thread and its answer is
// stored, and announced, when a later frame takes it up.
#include "app/ffmpeg_search.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/actions.h"
#include "app/app.h"
#include "support/temp_dir.h"

namespace vesperine::test {
namespace {

bool wait_search(App& app) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (ffmpeg_search_running(app) && std::chrono::steady_clock::now() < until) {
    finish_ffmpeg_search(app);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return !ffmpeg_search_running(app);
}

TEST(FfmpegSearch, LookAgainStoresAndAnnouncesWhatItFoundAndKeepsTheChosenPath) {
  TempDir dir;
  auto app = App::create_headless(LaunchOptions{}, (dir / "config").string());
  write_file(dir / "not-ffmpeg", "#!/bin/sh\nexit 1\n");
  app->settings.ffmpeg_path = (dir / "not-ffmpeg").string();  // no FFmpeg: the search places are tried
  start_ffmpeg_search(*app, true);
  start_ffmpeg_search(*app, false);  // one search at a time: this one is not started
  ASSERT_TRUE(wait_search(*app));
  EXPECT_EQ(app->engine->ffmpeg_path()->get(), app->ffmpeg ? app->ffmpeg->path : std::string());
  ASSERT_EQ(app->toasts.size(), 1u);
  EXPECT_EQ(app->toasts[0].text, app->ffmpeg ? "FFmpeg found" : "Still can't find FFmpeg");
  EXPECT_EQ(app->toasts[0].error, !app->ffmpeg);
  EXPECT_EQ(app->settings.ffmpeg_path, (dir / "not-ffmpeg").string());  // the setting stays
}

bool has_toast(const App& app, const std::string& text) {
  for (const Toast& toast : app.toasts) {
    if (toast.text == text) return true;
  }
  return false;
}

// While the search at start has not answered yet, the features that need FFmpeg say it is still
// being looked for (not that it is missing, and without opening the setup); once it is found
// they act as usual.
TEST(FfmpegSearch, FeaturesWaitForARunningSearchAndActOnceItFoundFfmpeg) {
  TempDir dir;
  auto app = App::create_headless(LaunchOptions{}, (dir / "config").string());
  // An FFmpeg that answers only once the test opens the gate (or after 30 s).
  const auto gate = dir / "gate";
  const auto slow = dir / "slow-ffmpeg";
  write_script(slow, "#!/bin/sh\ni=0\nwhile [ ! -e '" + gate.string() +
                       "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\nexec ffmpeg \"$@\"\n");
  app->settings.ffmpeg_path = slow.string();
  app->settings.destinations.clear();
  write_file(dir / "a-file", "");
  app->settings.record_dir = (dir / "a-file" / "Recordings").string();
  app->ffmpeg.reset();
  app->toasts.clear();
  start_ffmpeg_search(*app, false);
  ASSERT_TRUE(ffmpeg_search_running(*app));

  const std::string waiting = "Still looking for FFmpeg. Try again in a moment.";
  go_live(*app);
  start_recording(*app);
  open_capture_chooser(*app);
  ASSERT_EQ(app->toasts.size(), 3u);
  for (const Toast& toast : app->toasts) {
    EXPECT_EQ(toast.text, waiting);
    EXPECT_FALSE(toast.error);
  }
  EXPECT_FALSE(app->setup_open);
  EXPECT_FALSE(app->stream);
  EXPECT_FALSE(app->recording);
  EXPECT_FALSE(app->chooser_open);

  write_file(gate, "");
  ASSERT_TRUE(wait_search(*app));
  if (!app->ffmpeg) GTEST_SKIP() << "ffmpeg is not installed";
  EXPECT_EQ(app->ffmpeg->path, slow.string());
  app->toasts.clear();
  go_live(*app);
  start_recording(*app);
  EXPECT_TRUE(has_toast(*app, "Add a destination and paste its stream key first.")) << app->toasts.size();
  EXPECT_TRUE(app->setup_open);
  EXPECT_FALSE(has_toast(*app, waiting));
  EXPECT_EQ(app->toasts.size(), 2u);  // the recording folder's own complaint
}

}  // namespace
}  // namespace vesperine::test
