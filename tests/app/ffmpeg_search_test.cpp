// "Look again" and a chosen FFmpeg file: the search runs off the UI thread and its answer is
// stored, and announced, when a later frame takes it up.
#include "app/ffmpeg_search.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

}  // namespace
}  // namespace vesperine::test
