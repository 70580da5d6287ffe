// The real program ended while it streams: asked to quit (a logout sends SIGTERM) or killed
// outright, no FFmpeg it started is left running, and the recording it was making holds all
// that the server got.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "e2e/operator_session.h"
#include "stream/nginx_rtmp.h"
#include "support/processes.h"
#include "support/temp_dir.h"
#include "util/time.h"

namespace vesperine::test {
namespace {

namespace fs = std::filesystem;

// Accepts TCP connections (the kernel completes them) and never reads or answers.
class SilentListener {
 public:
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() {
    if (fd_ >= 0) ::close(fd_);
  }
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

std::string command_line(int pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  for (char& c : text) {
    if (c == '\0') c = ' ';
  }
  return text;
}

// Adds the FFmpeg children of `parent` to `seen`, with their command lines.
void note_ffmpeg_children(int parent, std::map<int, std::string>& seen) {
  for (const int pid : ffmpeg_children_of(parent)) {
    if (!seen.count(pid)) seen[pid] = command_line(pid);
  }
}

std::vector<int> still_running(const std::map<int, std::string>& pids) {
  std::vector<int> running;
  for (const auto& [pid, command] : pids) {
    if (!process_ended(pid)) running.push_back(pid);
  }
  return running;
}

constexpr const char* kStreamKey = "quitKEY-1234";

// The time of the last video frame of a media file; negative when there is none.
double last_video_time(const fs::path& file) {
  const auto probe = run_and_capture({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                                      "packet=pts_time", "-of", "csv=p=0", file.string()},
                                     60.0);
  double last = -1.0;
  if (!probe) return last;
  std::istringstream lines(probe->out);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty()) last = std::max(last, std::atof(line.c_str()));
  }
  return last;
}

// What decoding the whole file says is wrong with it (FFmpeg's errors); empty when nothing is.
std::string decoding_errors(const fs::path& file) {
  const auto run = run_and_capture({"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-f", "null", "-"}, 120.0);
  if (!run) return run.error();
  if (!run->status.success() && run->err.empty()) return "ffmpeg " + run->status.describe();
  return run->err;
}

class QuitWhileLiveTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!session.ok()) GTEST_SKIP() << "Xvfb could not start";
    ASSERT_NE(silent.port(), 0);
  }
  void TearDown() override {
    for (int pid : still_running(children)) ::kill(pid, SIGKILL);
    if (HasFailure()) {
      for (const auto& [pid, command] : children) std::printf("FFmpeg %d: %s\n", pid, command.c_str());
    }
  }

  // The settings the program starts with: one destination, by default the server that never
  // answers.
  void write_settings(bool record_with_live, std::string server = {}) {
    if (server.empty()) server = "rtmp://127.0.0.1:" + std::to_string(silent.port()) + "/live";
    nlohmann::json destination = {{"service", "custom"},
                                  {"name", "Silent"},
                                  {"server", server},
                                  {"key", kStreamKey},
                                  {"enabled", true}};
    nlohmann::json settings = {{"destinations", {destination}},
                               {"record_with_live", record_with_live},
                               {"record_dir", recordings().string()},
                               {"bitrate_kbps", 1000}};
    fs::create_directories(session.saved_file().parent_path());
    std::ofstream(session.saved_file()) << nlohmann::json{{"settings", settings}}.dump(2);
  }

  fs::path recordings() const { return dir / "Recordings"; }
  // Live to `server` and recording beside it, with several seconds at the server: more than a
  // kill used to cost the recording. `main` is the main window.
  void live_and_recording_for_a_while(NginxRtmp& server, std::string& main) {
    ASSERT_TRUE(server.ok()) << server.error();
    write_settings(/*record_with_live=*/true, server.server_url());
    main = session.start({});
    ASSERT_FALSE(main.empty());
    // The relay to the server and the recording's encoder.
    const std::string server_mark = "127.0.0.1:" + std::to_string(server.port());
    ASSERT_TRUE(go_live(main, {server_mark, recordings().string()})) << "the program never went live and recorded";
    ASSERT_TRUE(wait_until([&] { return last_video_time(server.recording(kStreamKey)) >= 6.0; }, 90.0))
        << "the server got too little of the stream";
    ASSERT_NO_FATAL_FAILURE(wait_for_the_recording_to_keep_up(server));
  }
  // Each encoder leaves out the frames its FFmpeg is too busy to take (a busy machine, mostly
  // while it starts), so the recording on disk (it reaches the file within a second) must first
  // have caught up with what the server has, but for its last fragment and the encoder's own delay;
  // only then does the end tell what the ending cost.
  void wait_for_the_recording_to_keep_up(NginxRtmp& server) const {
    wait_for_the_copies(
        server, [](double served, double recorded) { return recorded >= served - 2.0; },
        "the recording never kept up with the stream");
  }
  // Waits a minute at most until the server's copy and the recording on disk, as far as each has
  // got, hold `ready(served, recorded)`; says `never` otherwise.
  void wait_for_the_copies(NginxRtmp& server, const std::function<bool(double, double)>& ready,
                           const char* never) const {
    double recorded = 0, served = 0;
    EXPECT_TRUE(wait_until(
        [&] {
          served = last_video_time(server.recording(kStreamKey));
          recorded = recording().empty() ? 0.0 : last_video_time(recording());
          return ready(served, recorded);
        },
        60.0))
        << never << ": the server's copy at " << served << " s, the recording at " << recorded << " s";
  }
  // The recording decodes without an error and holds all the server got: it started with the
  // stream, so it ends no more than a second before the server's copy.
  void expect_whole_recording(NginxRtmp& server, const char* how_it_ended) const {
    ASSERT_FALSE(recording().empty()) << "no recording";
    EXPECT_EQ(decoding_errors(recording()), "");
    const double recorded = last_video_time(recording());
    const double served = last_video_time(server.recording(kStreamKey));
    std::printf("%s: the recording ends at %.2f s, the server's copy at %.2f s\n", how_it_ended, recorded, served);
    EXPECT_GE(recorded, served - 1.0) << "the recording lost its end";
  }
  // The one recording the program made, or empty while there is none.
  fs::path recording() const {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(recordings(), error)) return entry.path();
    return {};
  }
  std::string silent_port_mark() const { return "127.0.0.1:" + std::to_string(silent.port()); }

  // Clicks GO LIVE (once FFmpeg has been found, which takes a while at start) until the program
  // runs an FFmpeg whose command line holds each of `marks`, noting every FFmpeg it starts.
  bool go_live(const std::string& main, const std::vector<std::string>& marks) {
    const int pid = session.program()->pid();
    double clicked_at = -1e9;
    return wait_until(
        [&] {
          note_ffmpeg_children(pid, children);
          const bool all_seen = std::all_of(marks.begin(), marks.end(), [&](const std::string& mark) {
            return std::any_of(children.begin(), children.end(),
                               [&](const auto& child) { return child.second.find(mark) != std::string::npos; });
          });
          if (all_seen) return true;
          if (now_s() - clicked_at > 3.0) {
            if (const auto button = go_live_button(main)) {
              // The pointer leaves the button, which is lit while it hovers there.
              session.xdotool({"mousemove", "--window", main, std::to_string(button->first),
                               std::to_string(button->second), "click", "1", "mousemove", "--window", main,
                               "5", "400"});
              clicked_at = now_s();
            }
          }
          return false;
        },
        120.0);
  }

  // The middle of the GO LIVE button (its deep red) in the top bar, if it is shown.
  std::optional<std::pair<int, int>> go_live_button(const std::string& main) {
    const auto [width, height] = session.size_of(main);
    const Pixels bar = session.grab(main, 0, 0, width, std::min(height, 90));
    long sum_x = 0, sum_y = 0, count = 0;
    for (int y = 0; y < bar.height; ++y) {
      for (int x = 0; x < bar.width; ++x) {
        const uint32_t rgb = bar.rgb[static_cast<size_t>(y) * bar.width + x];
        const auto near = [](uint32_t value, int want) { return std::abs(static_cast<int>(value & 0xff) - want) <= 10; };
        if (near(rgb >> 16, 196) && near(rgb >> 8, 46) && near(rgb, 52)) {
          sum_x += x;
          sum_y += y;
          ++count;
        }
      }
    }
    last_button_pixels = count;

    if (count < 200) return std::nullopt;
    return std::make_pair(static_cast<int>(sum_x / count), static_cast<int>(sum_y / count));
  }

  OperatorSession session;
  SilentListener silent;
  TempDir dir;
  std::map<int, std::string> children;  // every FFmpeg the program started, by process id
  long last_button_pixels = 0;
};

TEST_F(QuitWhileLiveTest, QuittingWhileLiveToAServerThatNeverAnswersLeavesNoFfmpeg) {
  write_settings(/*record_with_live=*/false);
  const std::string main = session.start({});
  ASSERT_FALSE(main.empty());
  // The relay to the silent server (its encoder started first).
  ASSERT_TRUE(go_live(main, {silent_port_mark()})) << "the program never went live; GO LIVE pixels " << last_button_pixels;

  const double asked_at = now_s();
  session.program()->send_signal(SIGTERM);
  const auto status = session.program()->wait_for(60.0);
  ASSERT_TRUE(status) << "the program did not quit within a minute";
  std::printf("Quit while live to a silent server: the program ended %.1f s after SIGTERM\n", now_s() - asked_at);
  EXPECT_TRUE(status->success()) << status->describe();
  // Ended before the program did, not after.
  EXPECT_EQ(still_running(children), std::vector<int>{});
}

TEST_F(QuitWhileLiveTest, KilledWhileLiveAndRecordingLeavesNoFfmpegAndARecordingOfAllTheServerGot) {
  NginxRtmp server;
  std::string main;
  ASSERT_NO_FATAL_FAILURE(live_and_recording_for_a_while(server, main));

  session.program()->send_signal(SIGKILL);
  (void)session.program()->wait();
  EXPECT_TRUE(wait_until([&] { return still_running(children).empty(); }, 5.0))
      << still_running(children).size() << " FFmpeg left running";

  expect_whole_recording(server, "Killed while live");
}

// The program's connection to the X server closed by the server (as xkill does) while live and
// recording: it saves what the operator had, sends the stream's end as END LIVE does, says why it
// ended, and its recording is whole.
TEST_F(QuitWhileLiveTest, LosingTheDisplaySavesSaysSoAndLeavesAWholeRecording) {
  NginxRtmp server;
  std::string main;
  ASSERT_NO_FATAL_FAILURE(live_and_recording_for_a_while(server, main));

  // Each encoder's end is where its own FFmpeg had got to, which on a busy machine may lag the
  // other's: the ends compare once the two copies are seen in step.
  ASSERT_NO_FATAL_FAILURE(wait_for_the_copies(
      server, [](double served, double recorded) { return std::abs(served - recorded) <= 0.5; },
      "the stream and the recording never ran in step"));

  // Whatever is in the file afterwards was written at the loss.
  fs::remove(session.saved_file());
  session.xdotool({"windowkill", main});
  const auto status = session.program()->wait_for(60.0);
  ASSERT_TRUE(status) << "the program did not end within a minute of losing its display";
  EXPECT_EQ(status->describe(), "exit code 1");
  EXPECT_TRUE(wait_until([&] { return still_running(children).empty(); }, 5.0))
      << still_running(children).size() << " FFmpeg left running";

  ASSERT_TRUE(fs::exists(session.saved_file())) << "nothing was saved";
  const auto saved = nlohmann::json::parse(read_file(session.saved_file()), nullptr, false);
  EXPECT_EQ(saved["settings"]["destinations"][0]["server"], server.server_url()) << saved.dump();
  EXPECT_EQ(saved["state"]["is_live"], true) << "the state at the loss";
  EXPECT_NE(session.program_stderr().find("lost its connection to the display"), std::string::npos)
      << session.program_stderr();
  // The recording was stopped as a quit stops it, and said to be saved.
  EXPECT_NE(session.program_stderr().find("Recording saved: " + recording().string()), std::string::npos)
      << session.program_stderr();

  expect_whole_recording(server, "Display lost while live");
  // The stream's end reached the server as END LIVE sends it: its copy ends no more than half a
  // second before the recording made beside it (nginx may still be writing what its system took
  // before the end). A copy that ends later only says the recording's encoder was the one behind,
  // which expect_whole_recording judges.
  const double recorded = last_video_time(recording());
  double served = 0;
  wait_until(
      [&] {
        served = last_video_time(server.recording(kStreamKey));
        return served >= recorded - 0.5;
      },
      30.0);
  EXPECT_GE(served, recorded - 0.5) << "the server missed the end of the stream\n" << session.program_stderr();
}

}  // namespace
}  // namespace vesperine::test
