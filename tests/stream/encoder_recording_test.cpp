// The recording end to end: real FFmpeg writing a fragmented MP4, read back with ffprobe.
#include <signal.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "stream/encoder_e2e_support.h"
#include "util/subprocess.h"
#include "util/time.h"

namespace vesperine::test {
namespace {

using namespace std::chrono_literals;
using Kind = EncoderStatus::Kind;

class RecordingTest : public EncoderTest {
 protected:
  EncoderJob recording_job() const {
    EncoderJob job = base_job();
    job.output_args = recording_output_args(path_.string());
    job.label = "Recording";
    job.record_path = path_.string();
    return job;
  }

  TempDir dir_;
  const std::filesystem::path path_ = dir_ / "Service 2024-05-05 10-00-00.mp4";
};

TEST_F(RecordingTest, APauseIsCutOutOfTheFile) {
  auto encoder = start(recording_job());
  ASSERT_TRUE(encoder);
  // Each moment is known only between two readings of the clock, which a busy machine can hold
  // apart: the checks below allow for exactly that much.
  double not_yet_connected_at = now_s();
  ASSERT_TRUE(wait_until([&] {
    if (encoder->connected->load()) return true;
    not_yet_connected_at = now_s();
    return false;
  }, 20.0));
  const double connected_seen_at = now_s();
  std::this_thread::sleep_for(1500ms);
  const double pause_asked_at = now_s();
  encoder->set_paused(true);
  const double paused_at = now_s();
  EXPECT_TRUE(encoder->is_paused());
  EXPECT_TRUE(encoder->state_copy().paused_since.has_value());
  std::this_thread::sleep_for(1000ms);
  const double resume_asked_at = now_s();
  encoder->set_paused(false);
  const double resumed_at = now_s();
  std::this_thread::sleep_for(1500ms);
  const double stop_asked_at = now_s();
  pushers_.back()->stop();
  const double stopped_at = now_s();
  encoder->stop(bus_);
  ASSERT_TRUE(wait_status(*encoder, Kind::Stopped, 15.0)) << joined_log(*encoder);
  ASSERT_TRUE(encoder->wait_finished(15.0));

  const EncoderState state = encoder->state_copy();
  EXPECT_FALSE(state.paused_since.has_value());
  EXPECT_GE(state.paused_total, resume_asked_at - paused_at - 0.01);
  EXPECT_LE(state.paused_total, resumed_at - pause_asked_at + 0.01);
  const double unpaused_least = stop_asked_at - connected_seen_at - state.paused_total;
  const double unpaused_most = stopped_at - not_yet_connected_at - state.paused_total;
  const auto near_unpaused = [&](double seconds, double tolerance) {
    return seconds >= unpaused_least - tolerance && seconds <= unpaused_most + tolerance;
  };

  const Probe probe = probe_media(path_);
  ASSERT_TRUE(probe.ok) << probe.error;
  ASSERT_TRUE(probe.video && probe.audio);
  EXPECT_EQ(probe.video->get("codec_name"), "h264");
  EXPECT_EQ(probe.video->get("width"), "1280");
  EXPECT_EQ(probe.video->get("height"), "720");
  EXPECT_EQ(probe.audio->get("codec_name"), "aac");
  EXPECT_EQ(probe.audio->get("sample_rate"), "48000");
  EXPECT_EQ(probe.audio->get("channels"), "2");
  // Exactly one frame per 1/30 s of unpaused time: no paused second, and no burst after it.
  const int frames = std::atoi(probe.video->get("nb_read_frames").c_str());
  const std::string unpaused = fmt::format("unpaused {:.2f}–{:.2f} s", unpaused_least, unpaused_most);
  EXPECT_TRUE(near_unpaused(frames / 30.0, 6.0 / 30.0)) << frames << " frames, " << unpaused;
  EXPECT_TRUE(near_unpaused(probe.duration, 0.35)) << probe.duration << " s, " << unpaused;
  const double sound = std::atof(probe.audio->get("duration").c_str());
  EXPECT_TRUE(near_unpaused(sound, 0.35)) << sound << " s of sound, " << unpaused;
}

// What FFmpeg has encoded is on disk within a second, so a kill (of FFmpeg, or of the program
// with it) leaves a file that plays all but its last second. The kill lands in the second half
// of a key frame interval (2 s), where a file cut only at key frames would lack a second more. A
// still slide at a low bit rate, as in most of a service: its few bytes would otherwise wait in
// FFmpeg's write buffer for many seconds.
TEST_F(RecordingTest, FfmpegKilledBetweenKeyFramesLeavesAFileThatPlaysUpToItsLastSecond) {
  EncoderJob job = recording_job();
  // Well under FFmpeg's 256 KiB write buffer in the first five seconds.
  job.bitrate_kbps = 100;
  // FFmpeg's own pace of reports, twice a second, to place the kill within half a second.
  job.stats_period = false;
  ArrivalWatch watch(path_);
  auto encoder = start(std::move(job));
  ASSERT_TRUE(encoder);
  const MadeWatch given(encoder);
  // The first two seconds, up to the second key frame (where any fragmenting cuts), reach the
  // disk before the encoder has been given five.
  std::vector<RecordedFrame> on_disk;
  ASSERT_TRUE(wait_until(
      [&] {
        const bool given_five_seconds = encoder->state_copy().frames >= 150;
        on_disk = list_video_frames(path_);
        return on_disk.size() >= 60 || given_five_seconds;
      },
      40.0))
      << joined_log(*encoder);
  ASSERT_GE(on_disk.size(), 60u)
      << "the first two seconds were not on disk when the encoder had been given five";
  const std::optional<double> two_seconds_at = watch.arrived_at(on_disk[59].end);
  ASSERT_TRUE(two_seconds_at);
  // The encoder holds back some of the frames it is given: how many, from the reports either
  // side of the moment it made its 60th.
  const uint64_t given_before = given.made_by(*two_seconds_at);
  ASSERT_GT(given_before, 0u);
  ASSERT_TRUE(wait_until([&] { return given.made_at(given_before).has_value(); }, 5.0));
  const double before_at = *given.made_at(given_before - 1),
               after_at = *given.made_at(given_before);
  const uint64_t given_after = given.made_by(after_at);
  const double held_back = static_cast<double>(given_before) +
                           static_cast<double>(given_after - given_before) *
                               (*two_seconds_at - before_at) / (after_at - before_at) -
                           60.0;

  double made = 0.0;  // frames the encoder had made at the kill
  ASSERT_TRUE(wait_until(
      [&] {
        made = static_cast<double>(encoder->state_copy().frames) - held_back;
        const double into_interval = std::fmod(made, 60.0);
        return made >= 90.0 && into_interval >= 38.0 && into_interval < 53.0;
      },
      30.0));
  const auto pid = encoder->child_pid();
  ASSERT_TRUE(pid);
  ASSERT_EQ(::kill(*pid, SIGKILL), 0);
  ASSERT_TRUE(wait_status(*encoder, Kind::Failed, 10.0));
  EXPECT_EQ(encoder->state_copy().status.text,
            "The encoder (FFmpeg) was closed from outside Vesperine. Start again, and if it keeps "
            "happening, restart the computer");

  // All but its last second, and what it holds plays without a fault.
  const size_t kept = list_video_frames(path_).size();
  EXPECT_GE(static_cast<double>(kept) + 1.1 * kEncoderFrameRate, made)
      << "killed with " << made << " frames made (" << held_back << " more given), the file holds "
      << kept;
  const Probe probe = probe_media(path_);
  ASSERT_TRUE(probe.ok) << probe.error;
  ASSERT_TRUE(probe.video && probe.audio);
  const auto decoded = run_and_capture(
      {"ffmpeg", "-hide_banner", "-nostdin", "-v", "error", "-i", path_.string(), "-t",
       std::to_string(probe.duration - 1.0), "-f", "null", "-"},
      60.0);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->status.success());
  EXPECT_EQ(decoded->err, "");
}

TEST_F(RecordingTest, FramesOfTheWrongSizeAreRefused) {
  auto started = start_encoder(recording_job(), bus_);
  ASSERT_TRUE(started.ok()) << started.error();
  auto encoder = started.value();
  encoders_.push_back(encoder);
  ASSERT_TRUE(wait_until([&] { return encoder->connected->load(); }, 20.0));
  // A 1280x720 frame, and a frame of the right size claimed with the wrong shape.
  const EncoderFrame big = std::make_shared<const std::vector<uint8_t>>(1280 * 720 * 4, 0x80);
  const EncoderFrame small =
      std::make_shared<const std::vector<uint8_t>>(kTestWidth * kTestHeight * 4, 0x40);
  for (int tick = 0; tick < 45; ++tick) {
    encoder->push_frame(big, 1280, 720);
    encoder->push_frame(small, kTestHeight, kTestWidth);
    encoder->push_frame(nullptr, kTestWidth, kTestHeight);
    std::this_thread::sleep_for(33ms);
  }
  EXPECT_EQ(encoder->state_copy().frames, 0u);
  EXPECT_EQ(encoder->state_copy().status.kind, Kind::Starting);
  // Frames of the job's size go through.
  pushers_.push_back(std::make_unique<FramePusher>(encoder, kTestWidth, kTestHeight));
  EXPECT_TRUE(wait_status(*encoder, Kind::Live, 30.0)) << joined_log(*encoder);
}

}  // namespace
}  // namespace vesperine::test
