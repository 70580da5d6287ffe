// Quitting the real program while its only destination's server has stopped reading: the window
// keeps drawing and answering while the stream's end waits for the server, shows how the end
// goes with a "Quit now", and the end reaches the server once it reads again; then the program
// ends by itself.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "e2e/live_session.h"
#include "e2e/operator_session.h"
#include "stream/nginx_rtmp.h"
#include "support/temp_dir.h"
#include "util/subprocess.h"
#include "util/time.h"

namespace vesperine::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kKey = "quitKEY-1234";
constexpr uint32_t kQuitNowRed = 0xe5484d;      // the red button at rest
constexpr uint32_t kQuitNowLit = 0xff6267;      // the same with the pointer over it

// The middle of the window, where dialogs show (below the monitors, whose frame is red on air).
constexpr int kMiddleX = 560, kMiddleY = 360;
Pixels middle(OperatorSession& session, const std::string& main) {
  return session.grab(main, kMiddleX, kMiddleY, 480, 240);
}

// Pixels of the amber the status line tells a trouble in (its small text is mostly blended with
// the bar's dark fill, so the hue counts, not the exact colour).
long amber_pixels(const Pixels& area) {
  long count = 0;
  for (const uint32_t pixel : area.rgb) {
    const int r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
    if (r >= 100 && g * 10 >= r * 7 && g <= r && b * 20 <= r * 11) ++count;
  }
  return count;
}

double recording_seconds(const fs::path& file) {
  const auto probe = run_and_capture(
      {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file.string()}, 30.0);
  return probe && probe->status.success() ? std::atof(probe->out.c_str()) : 0.0;
}

double last_frame_seconds(const NginxRtmp& nginx) {
  const std::vector<RecordedFrame> frames = nginx.video_frames(kKey);
  return frames.empty() ? 0.0 : frames.back().pts;
}

class QuitWhileEnding : public testing::Test {
 protected:
  void SetUp() override {
    if (!nginx.ok()) GTEST_SKIP() << nginx.error();
    ASSERT_TRUE(session.ok()) << "Xvfb did not start";
    const nlohmann::json destination = {
        {"service", "custom"}, {"name", "Main"}, {"server", nginx.server_url()}, {"key", kKey}, {"enabled", true}};
    const nlohmann::json settings = {{"destinations", {destination}},
                                     {"record_with_live", true},
                                     {"record_dir", recordings().string()},
                                     {"bitrate_kbps", 1000}};
    fs::create_directories(session.saved_file().parent_path());
    std::ofstream(session.saved_file()) << nlohmann::json{{"settings", settings}}.dump(2);
  }

  fs::path recordings() const { return dir / "Recordings"; }
  fs::path recording() const {
    fs::path file;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(recordings(), error)) file = entry.path();
    return file;
  }

  // Goes live and recording, lets the server stop reading until the status line tells it, and
  // asks the program to quit (a logout sends SIGTERM); the middle of the "Quit now" then shown.
  void quit_while_the_server_is_stopped() {
    main = session.start({});
    ASSERT_FALSE(main.empty()) << "no main window";
    ASSERT_TRUE(click_go_live_until(session, main, [&] { return nginx.bytes_received(kKey) > 0; }, 120))
        << "the server never received the stream";
    ASSERT_TRUE(wait_until([&] { return last_frame_seconds(nginx) >= 3.0; }, 60));
    // The two encoders each leave out the frames their FFmpeg is too busy to take (a busy
    // machine, mostly while it starts): the recording (on disk within a second) first catches up
    // with the server, so that at the end the two compare.
    ASSERT_TRUE(wait_until(
        [&] { return !recording().empty() && recording_seconds(recording()) >= last_frame_seconds(nginx) - 2.0; }, 60))
        << "the recording never kept up with the stream";
    nginx.pause();
    paused_at = now_s();
    const auto behind_told = [&] { return amber_pixels(session.grab(main, 0, 912, 1600, 28)) >= 40; };
    ASSERT_TRUE(wait_until(behind_told, 30)) << "the stall was never told";
    bytes_at_stall = nginx.bytes_received(kKey);

    session.program()->send_signal(SIGTERM);
    std::optional<std::pair<int, int>> found;
    ASSERT_TRUE(wait_until(
        [&] {
          found = colour_middle(middle(session, main), kQuitNowRed, 10, 300);
          return found.has_value();
        },
        30))
        << "no Quit now was shown while the end waits";
    // The top bar's END LIVE has given way to ENDING….
    EXPECT_FALSE(colour_middle(session.grab(main, 0, 0, 1600, 62), kQuitNowRed, 10, 300)) << "END LIVE is still shown";
    quit_now = {std::to_string(kMiddleX + found->first), std::to_string(kMiddleY + found->second)};
  }
  bool quit_now_lit() { return colour_middle(middle(session, main), kQuitNowLit, 10, 300).has_value(); }

  NginxRtmp nginx;
  OperatorSession session;
  TempDir dir;
  std::string main;
  uint64_t bytes_at_stall = 0;
  double paused_at = 0;
  std::pair<std::string, std::string> quit_now;  // where "Quit now" shows, in the window
};

TEST_F(QuitWhileEnding, TheWindowAnswersWhileTheEndWaitsForAStoppedServerAndTheEndReachesIt) {
  ASSERT_NO_FATAL_FAILURE(quit_while_the_server_is_stopped());
  // The window answers while it waits: the pointer over "Quit now" lights it, and away from it
  // darkens it again, time after time. The server must read again well inside the 30 s after
  // which a stopped server is given up, however slowly a busy machine answers.
  int rounds = 0;
  for (; rounds < 4 && now_s() - paused_at < 18.0; ++rounds) {
    SCOPED_TRACE(rounds);
    ASSERT_TRUE(session.program_running()) << "the program did not wait for the end of the stream";
    session.xdotool({"mousemove", "--window", main, quit_now.first, quit_now.second});
    EXPECT_TRUE(wait_until([&] { return quit_now_lit(); }, 15)) << "the window did not answer the pointer";
    session.xdotool({"mousemove", "--window", main, "300", "700"});
    EXPECT_TRUE(wait_until([&] { return !quit_now_lit(); }, 15)) << "the window did not answer the pointer";
  }
  EXPECT_GE(rounds, 1) << "the stall took too long to be told to try the pointer";
  ASSERT_TRUE(session.program_running()) << "the program did not wait for the end of the stream";

  // The server reads again: it gets the end, and the program ends by itself.
  nginx.resume();
  const auto status = session.program()->wait_for(90);
  ASSERT_TRUE(status) << "the program did not end after the server took the end";
  EXPECT_TRUE(status->success()) << status->describe();
  EXPECT_GT(nginx.bytes_received(kKey), bytes_at_stall);
  // The server's copy reaches the end of the recording made beside it (both began with GO LIVE).
  ASSERT_FALSE(recording().empty()) << "no recording was made";
  const double recorded = recording_seconds(recording());
  // The server's system acknowledged the end before the program ended; nginx may still be
  // reading it from its socket and writing it to its copy.
  const double at_server_at_exit = last_frame_seconds(nginx);
  double at_server = 0;
  wait_until(
      [&] {
        at_server = last_frame_seconds(nginx);
        return at_server >= recorded - 1.5;
      },
      30);
  std::printf("Quit while the server was stopped: %.1f s recorded, %.1f s at the server (%.1f s as the program ended)\n",
              recorded, at_server, at_server_at_exit);
  EXPECT_GT(recorded, 3.0);
  EXPECT_GE(at_server, recorded - 1.5) << "the server missed the end of the stream\n" << session.program_stderr();
}

// "Quit now" gives up the end the stopped server has not taken: the program ends without waiting
// for it, and the recording is whole.
TEST_F(QuitWhileEnding, QuitNowEndsWithoutWaitingForTheStoppedServer) {
  ASSERT_NO_FATAL_FAILURE(quit_while_the_server_is_stopped());
  session.xdotool({"mousemove", "--window", main, quit_now.first, quit_now.second, "click", "1"});
  // Well before the stalled destination would be given up (30 s behind).
  const auto status = session.program()->wait_for(20);
  ASSERT_TRUE(status) << "the program still waits after Quit now";
  EXPECT_TRUE(status->success()) << status->describe();
  ASSERT_FALSE(recording().empty()) << "no recording was made";
  EXPECT_GT(recording_seconds(recording()), 3.0);
}

}  // namespace
}  // namespace vesperine::test
