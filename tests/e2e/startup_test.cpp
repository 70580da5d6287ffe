// Start-up of the real program under Xvfb while the FFmpeg it finds takes its time to answer.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "e2e/xvfb_run.h"
#include "support/temp_dir.h"

namespace vesperine::test {
namespace {

TEST(StartUp, TheWindowIsDrawnWhileTheFfmpegSearchWaitsForAnAnswer) {
  TempDir dir;
  // An "ffmpeg" first on PATH that hangs on its first question until the test lets it go.
  const auto fake = dir / "bin/ffmpeg";
  std::filesystem::create_directories(fake.parent_path());
  write_file(fake, "#!/bin/sh\nexec 2>/dev/null\ntouch '" + (dir / "asked").string() +
                       "'\ni=0\nwhile [ ! -e '" + (dir / "release").string() +
                       "' ] && [ $i -lt 1200 ]; do sleep 0.1; i=$((i+1)); done\nexit 1\n");
  ::chmod(fake.c_str(), 0755);
  const char* path = std::getenv("PATH");
  const auto shot = dir / "first.png";
  const ProgramRun run = run_program_under_xvfb(
      {"--fresh", "--screenshot", shot.string()},
      {"XDG_CONFIG_HOME=" + (dir / "config").string(), "XDG_DATA_HOME=" + (dir / "data").string(),
       "PATH=" + (dir / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")},
      60);
  write_file(dir / "release", "");
  ASSERT_TRUE(run.started) << run.output;
  ASSERT_FALSE(run.timed_out) << "the window waited for the FFmpeg search\n" << run.output;
  EXPECT_TRUE(run.status.success()) << run.status.describe() << "\n" << run.output;
  EXPECT_TRUE(std::filesystem::exists(dir / "asked")) << "the search never asked the FFmpeg on PATH";
  // The status line's first dot is grey while FFmpeg is looked for (green once ready, amber
  // when none was found).
  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load(shot.c_str(), &width, &height, &channels, 4);
  ASSERT_NE(pixels, nullptr);
  ASSERT_EQ(height, 940);
  const unsigned char* dot = pixels + (static_cast<size_t>(928) * width + 16) * 4;
  const int rgb[3] = {dot[0], dot[1], dot[2]};
  stbi_image_free(pixels);
  EXPECT_NEAR(rgb[0], 150, 12);
  EXPECT_NEAR(rgb[1], 155, 12);
  EXPECT_NEAR(rgb[2], 172, 12);
}

}  // namespace
}  // namespace vesperine::test
