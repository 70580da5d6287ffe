// Start-up of the real program under Xvfb while the FFmpeg it finds takes its time to answer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "e2e/xvfb_run.h"
#include "support/temp_dir.h"

namespace vesperine::test {
namespace {

TEST(StartUp, TheWindowIsDrawnWhileTheFfmpegSearchWaitsForAnAnswer) {
  TempDir dir;
  const auto shot = dir / "first.png";
  // Three "ffmpeg"s first on PATH that take 9.5 s over each of their answers (the search gives
  // each question 10 s), and one after them that notes when the search moved on to it. A watcher of the first one's own (in a
  // session of its own, so it outlives the program's processes) notes whether the window's
  // picture was written before the search moved on: a start-up that waits for the search
  // cannot write it before.
  const auto slow = dir / "slow/ffmpeg";
  const auto next = dir / "next/ffmpeg";
  std::filesystem::create_directories(slow.parent_path());
  std::filesystem::create_directories(dir / "slow2");
  std::filesystem::create_directories(dir / "slow3");
  std::filesystem::create_directories(next.parent_path());
  const auto q = [](const std::filesystem::path& p) { return "'" + p.string() + "'"; };
  const std::string moved_on = q(dir / "moved on");
  const std::string watcher = "i=0; while [ ! -e " + q(shot) + " ] && [ ! -e " + moved_on +
                              " ] && [ \\$i -lt 4800 ]; do sleep 0.05; i=\\$((\\$i+1)); done; if [ -e " + q(shot) +
                              " ] && [ ! -e " + moved_on + " ]; then touch " + q(dir / "drawn first") + "; fi";
  write_file(slow, "#!/bin/sh\nexec 2>/dev/null\nif [ ! -e " + q(dir / "asked") + " ]; then\n  touch " +
                       q(dir / "asked") + "\n  setsid sh -c \"" + watcher + "\" </dev/null >/dev/null 2>&1 &\nfi\n" +
                       "sleep 9.5\necho 'ffmpeg version 0-slow'\nexit 0\n");
  write_file(next, "#!/bin/sh\ntouch " + moved_on + "\nexit 1\n");
  ::chmod(slow.c_str(), 0755);
  for (const char* copy : {"slow2/ffmpeg", "slow3/ffmpeg"}) {
    std::filesystem::copy_file(slow, dir / copy);
    ::chmod((dir / copy).c_str(), 0755);
  }
  ::chmod(next.c_str(), 0755);
  const char* path = std::getenv("PATH");
  const ProgramRun run = run_program_under_xvfb(
      {"--fresh", "--screenshot", shot.string()},
      {"XDG_CONFIG_HOME=" + (dir / "config").string(), "XDG_DATA_HOME=" + (dir / "data").string(),
       "PATH=" + slow.parent_path().string() + ":" + (dir / "slow2").string() + ":" + (dir / "slow3").string() +
           ":" + next.parent_path().string() + ":" +
           (path ? path : "/usr/bin:/bin")},
      240);
  ASSERT_TRUE(run.started) << run.output;
  ASSERT_FALSE(run.timed_out) << run.output;
  EXPECT_TRUE(run.status.success()) << run.status.describe() << "\n" << run.output;
  ASSERT_TRUE(std::filesystem::exists(dir / "asked")) << "the search never asked the FFmpeg on PATH";
  // The watcher looks every 50 ms.
  for (int i = 0; i < 30 && !std::filesystem::exists(dir / "drawn first"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "drawn first")) << "the window was drawn only after the search";
}

}  // namespace
}  // namespace vesperine::test
