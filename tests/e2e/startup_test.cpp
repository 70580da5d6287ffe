// Start-up of the real program under Xvfb while the FFmpeg it finds takes its time to answer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/start_gate.h"
#include "e2e/operator_session.h"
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
                              " ] && [ ! -e " + moved_on + " ]; then touch " + q(dir / "drawn first") + "; else touch " +
                              q(dir / "not drawn first") + "; fi";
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
  // The watcher looks every 50 ms and then notes its verdict either way.
  EXPECT_TRUE(wait_until(
      [&] { return std::filesystem::exists(dir / "drawn first") || std::filesystem::exists(dir / "not drawn first"); },
      60))
      << "the watcher never gave its verdict";
  EXPECT_TRUE(std::filesystem::exists(dir / "drawn first")) << "the window was drawn only after the search";
}

double seconds_since_epoch() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The work the first frame does not need waits until it is shown: the FFmpeg search asks the
// FFmpeg first on PATH only after the main window's top bar is on the screen, or, when the
// first frame takes longer than the longest hold (3 s), no sooner than that hold after launch.
TEST(StartUp, TheFfmpegSearchBeginsOnceTheFirstFrameIsShown) {
  OperatorSession session;
  ASSERT_TRUE(session.ok()) << "Xvfb did not start";
  TempDir dir;
  const auto asked = dir / "asked";
  std::filesystem::create_directories(dir / "bin");
  write_script(dir / "bin/ffmpeg", "#!/bin/sh\n[ -e '" + asked.string() + "' ] || date +%s.%N > '" +
                                       asked.string() + "'\nexit 1\n");
  // A row across the top bar of the main window, which opens at the top left of the screen;
  // before its first frame the screen shows its background there.
  const std::string root = session.root_window();
  const Pixels background = session.grab(root, 0, 30, 1000, 1);
  ASSERT_EQ(background.rgb.size(), 1000u);
  const char* path = std::getenv("PATH");
  const double launched = seconds_since_epoch();
  ASSERT_TRUE(session.launch({"--fresh"}, {"PATH=" + (dir / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")}));
  // The frame was not on the screen yet when the last look that found the background began.
  double not_yet_shown = launched;
  ASSERT_TRUE(wait_until(
      [&] {
        // Looked at every few milliseconds in between the checks of wait_until.
        for (int i = 0; i < 40; ++i) {
          const double looked = seconds_since_epoch();
          if (differing_pixels(session.grab(root, 0, 30, 1000, 1), background) > 200) return true;
          not_yet_shown = looked;
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
      },
      120))
      << "the main window was not drawn";
  ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(asked) && std::filesystem::file_size(asked) > 0; }, 60))
      << "the search never asked the FFmpeg on PATH";
  double asked_at = 0;
  std::ifstream(asked) >> asked_at;
  // The hold is counted from the program's start, which is after `launched`.
  const double longest_hold_s = std::chrono::duration<double>(StartGate::kLongestHold).count();
  EXPECT_GT(asked_at, std::min(not_yet_shown, launched + longest_hold_s))
      << "FFmpeg was asked for " << asked_at - launched << " s after launch, before the first frame, which was not "
      << "on the screen yet " << not_yet_shown - launched << " s after launch";
}

}  // namespace
}  // namespace vesperine::test
