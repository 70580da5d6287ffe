// The program started for real under Xvfb in screenshot mode.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>

#include "e2e/xvfb_run.h"
#include "support/temp_dir.h"

namespace vesperine::test {
namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  const unsigned char* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

Picture load_png(const std::filesystem::path& path) {
  Picture picture;
  int channels = 0;
  unsigned char* pixels = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 4);
  if (pixels) {
    picture.rgba.assign(pixels, pixels + static_cast<size_t>(picture.width) * picture.height * 4);
    stbi_image_free(pixels);
  }
  return picture;
}

TEST(ScreenshotMode, WritesAnOpaquePictureOfTheMainWindowAndExits) {
  TempDir dir;
  const auto shot = dir / "nested/folder/out.png";
  const ProgramRun run = run_program_under_xvfb(
      {"--fresh", "--screenshot", shot.string()}, {"XDG_CONFIG_HOME=" + (dir / "config").string()}, 120);
  ASSERT_TRUE(run.started) << run.output;
  ASSERT_FALSE(run.timed_out) << run.output;
  EXPECT_TRUE(run.status.success()) << run.status.describe() << "\n" << run.output;
  const Picture picture = load_png(shot);
  ASSERT_EQ(picture.width, 1600);
  ASSERT_EQ(picture.height, 940);
  for (int y = 0; y < picture.height; y += 47) {
    for (int x = 0; x < picture.width; x += 53) ASSERT_EQ(picture.at(x, y)[3], 255);
  }
  // Both monitors show the welcome slide: light title text on the dark gradient, in the left
  // (in-church) and the right (stream) half of the monitors row above the slide strip.
  const auto light_pixels = [&](int x0, int x1) {
    int count = 0;
    for (int y = 90; y < 340; ++y) {
      for (int x = x0; x < x1; ++x) {
        const unsigned char* p = picture.at(x, y);
        if (p[0] > 210 && p[1] > 210 && p[2] > 210) ++count;
      }
    }
    return count;
  };
  EXPECT_GT(light_pixels(380, 800), 500);
  EXPECT_GT(light_pixels(820, 1240), 500);
  // Screenshot mode neither reads nor writes the saved file.
  EXPECT_FALSE(std::filesystem::exists(dir / "config/Vesperine/vesperine.json"));
}

TEST(ScreenshotMode, UnwritablePathEndsWithFailure) {
  TempDir dir;
  test::write_file(dir / "blocker", "a file where a folder should be");
  const ProgramRun run = run_program_under_xvfb(
      {"--fresh", "--screenshot", (dir / "blocker/out.png").string()}, {}, 120);
  ASSERT_TRUE(run.started) << run.output;
  ASSERT_FALSE(run.timed_out) << run.output;
  EXPECT_FALSE(run.status.success());
}

TEST(Startup, WithoutADisplayExplainsAndFails) {
  auto run = run_and_capture({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", VESPERINE_PROGRAM, "--fresh"}, 30);
  ASSERT_TRUE(run);
  EXPECT_FALSE(run->timed_out);
  EXPECT_FALSE(run->status.success());
  EXPECT_NE(run->err.find("Vesperine could not start"), std::string::npos) << run->err;
}

// The application is built while the main window opens: when the window cannot have its
// OpenGL context, what was built meanwhile winds down, the program says why and ends, and the
// settings file stays as it was.
TEST(Startup, WithoutOpenGlExplainsAndFails) {
  TempDir dir;
  std::filesystem::create_directories(dir / "no drivers");
  std::filesystem::create_directories(dir / "config/Vesperine");
  const std::string saved = "{\"settings\": {\"church_name\": \"St Anne\"}}";
  test::write_file(dir / "config/Vesperine/vesperine.json", saved);
  // No zenity on PATH: the sentence goes to stderr instead of a dialog that waits for a click.
  const ProgramRun run = run_program_under_xvfb(
      {}, {"LIBGL_DRIVERS_PATH=" + (dir / "no drivers").string(), "XDG_CONFIG_HOME=" + (dir / "config").string(),
           "XDG_DATA_HOME=" + (dir / "data").string(), "PATH=" + (dir / "no drivers").string()},
      60);
  ASSERT_TRUE(run.started) << run.output;
  ASSERT_FALSE(run.timed_out) << run.output;
  EXPECT_FALSE(run.status.success()) << run.status.describe();
  EXPECT_NE(run.output.find("Vesperine could not start"), std::string::npos) << run.output;
  EXPECT_EQ(test::read_file(dir / "config/Vesperine/vesperine.json"), saved);
}

}  // namespace
}  // namespace vesperine::test
