// Pictures on the outputs that cannot be read are told in a toast, on a headless application.
#include "app/picture_checks.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/app.h"
#include "engine/canvas.h"
#include "engine/compositor.h"
#include "engine/engine.h"
#include "support/temp_dir.h"
#include "util/subprocess.h"

namespace vesperine::test {
namespace {

class PictureChecks : public testing::Test {
 protected:
  void SetUp() override { app = App::create_headless(LaunchOptions{}, (dir / "config").string()); }

  // Runs the per-frame check until the pictures on the outputs are decoded (bounded).
  void settle() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
      report_unreadable_pictures(*app);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (!(app->picture_watch.pictures.pending.empty() && app->picture_watch.videos.pending.empty()) &&
             std::chrono::steady_clock::now() < give_up);
    report_unreadable_pictures(*app);
  }

  std::vector<std::string> error_toasts() const {
    std::vector<std::string> texts;
    for (const Toast& toast : app->toasts) {
      if (toast.error) texts.push_back(toast.text);
    }
    return texts;
  }

  Slide media_slide(MediaRef media) {
    Slide slide;
    slide.kind = SlideKind::Media;
    slide.media = std::move(media);
    return slide;
  }
  Slide picture_slide(const std::string& path) { return media_slide(MediaRef{MediaRef::Image{path}}); }

  TempDir dir;
  std::unique_ptr<App> app;
};

TEST_F(PictureChecks, UnreadableBackgroundOrSlideIsToldOnce) {
  write_file(dir / "notes.jpg", "Sunday notices, not a picture\n");
  const std::string bad = (dir / "notes.jpg").string();
  settle();
  EXPECT_TRUE(error_toasts().empty());

  app->engine->set_background(Background::image(bad), ClickTarget::Both, Transition::Cut);
  settle();
  EXPECT_EQ(error_toasts(), std::vector<std::string>{"Can't open this picture: notes.jpg. Choose another one."});
  settle();  // still on the outputs: not told again
  EXPECT_EQ(error_toasts().size(), 1u);

  app->toasts.clear();
  app->engine->show_slide(picture_slide(bad), ClickTarget::Both, Transition::Cut);
  app->engine->set_background(Background::color({0, 0, 0}), ClickTarget::Both, Transition::Cut);
  settle();  // the slide keeps it on the outputs
  EXPECT_TRUE(error_toasts().empty());

  app->engine->show_slide(std::nullopt, ClickTarget::Both, Transition::Cut);
  settle();
  app->engine->show_slide(picture_slide(bad), ClickTarget::Both, Transition::Cut);
  settle();  // put on the outputs again: told again
  EXPECT_EQ(error_toasts().size(), 1u);
}

TEST_F(PictureChecks, ReadablePictureIsNotReported) {
  const std::string good = (dir / "cross.png").string();
  const std::vector<uint8_t> px(16 * 16 * 4, 200);
  ASSERT_NE(stbi_write_png(good.c_str(), 16, 16, 4, px.data(), 16 * 4), 0);
  app->engine->set_background(Background::image(good), ClickTarget::Both, Transition::Cut);
  settle();
  EXPECT_TRUE(error_toasts().empty());
  EXPECT_EQ(app->picture_watch.pictures.on_outputs, std::set<std::string>{good});
}

// Videos are opened by FFmpeg for the compositor; one that cannot be is named in a toast once.
TEST_F(PictureChecks, DamagedVideoIsToldOnceByName) {
  if (!std::filesystem::exists("/usr/bin/ffmpeg")) GTEST_SKIP() << "no FFmpeg";
  app->engine->ffmpeg_path()->set("/usr/bin/ffmpeg");
  // The compositor starts the video sources the outputs draw, as in the program.
  app->compositor = Compositor::spawn(app->engine, [] { return make_canvas_renderer(); });
  write_file(dir / "notices.mp4", "Sunday notices, not a video\n");
  const std::string bad = (dir / "notices.mp4").string();
  app->engine->set_background(Background::video(bad), ClickTarget::Both, Transition::Cut);
  settle();
  const std::vector<std::string> told{"Can't open this video: notices.mp4. Choose another one."};
  EXPECT_EQ(error_toasts(), told);
  settle();  // still on the outputs: not told again
  EXPECT_EQ(error_toasts(), told);

  app->toasts.clear();
  app->engine->show_slide(media_slide(MediaRef{MediaRef::Video{bad, true, false}}), ClickTarget::Both,
                          Transition::Cut);
  settle();  // as a slide it is a source of its own, put on the outputs now
  EXPECT_EQ(error_toasts(), told);
}

// A background video cut short (its header says 10 s, its pictures run out after about 2 s) is
// told once by name, and again only when it is put on the outputs again.
TEST_F(PictureChecks, VideoCutShortIsToldOnceByName) {
  if (!std::filesystem::exists("/usr/bin/ffmpeg")) GTEST_SKIP() << "no FFmpeg";
  const std::string whole = (dir / "whole.mp4").string();
  auto made = run_and_capture({"/usr/bin/ffmpeg", "-hide_banner", "-loglevel", "error", "-f",
                               "lavfi", "-i", "testsrc2=size=320x240:rate=30", "-t", "10",
                               "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "ultrafast",
                               "-g", "30", "-movflags", "+faststart", whole},
                              60);
  ASSERT_TRUE(made && made->status.success()) << (made ? made->err : made.error());
  const std::string bytes = read_file(whole);
  write_file(dir / "hymn.mp4", bytes.substr(0, bytes.size() / 5));
  const std::string cut = (dir / "hymn.mp4").string();
  app->engine->ffmpeg_path()->set("/usr/bin/ffmpeg");
  app->compositor = Compositor::spawn(app->engine, [] { return make_canvas_renderer(); });

  const std::vector<std::string> told{
      "This video stopped early: hymn.mp4. The file may be damaged; choose another one."};
  const auto wait_for_toast = [&] {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (error_toasts().empty() && std::chrono::steady_clock::now() < give_up) {
      report_unreadable_pictures(*app);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  app->engine->set_background(Background::video(cut), ClickTarget::Both, Transition::Cut);
  wait_for_toast();
  EXPECT_EQ(error_toasts(), told);
  settle();  // still on the outputs: not told again
  EXPECT_EQ(error_toasts(), told);

  app->toasts.clear();
  app->engine->set_background(Background::color({0, 0, 0}), ClickTarget::Both, Transition::Cut);
  settle();
  app->engine->set_background(Background::video(cut), ClickTarget::Both, Transition::Cut);
  wait_for_toast();  // put on the outputs again: told again
  EXPECT_EQ(error_toasts(), told);
}

}  // namespace
}  // namespace vesperine::test
