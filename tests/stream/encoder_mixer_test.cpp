// The encoder fed by the real mixer: a looping sound file mixed onto the stream bus reaches the
// recording through the encoder's sound sink and FFmpeg's loopback sound input.
#include <regex>

#include "audio/sound_layer.h"
#include "stream/encoder_e2e_support.h"
#include "util/shared_value.h"

namespace vesperine::test {
namespace {

using Kind = EncoderStatus::Kind;

// A machine without sound devices: the mixer still runs on its own clock.
struct NoDevices : SoundLayer {
  std::vector<SoundDevice> devices() override { return {}; }
  std::optional<SoundDevice> default_device(bool) override { return std::nullopt; }
  Result<StreamConfig> default_config(const SoundDevice&, bool) override {
    return Error{"no device"};
  }
  Result<std::unique_ptr<SoundStream>> build_stream(const SoundDevice&, bool, const StreamConfig&,
                                                    DataCallback) override {
    return Error{"no device"};
  }
};

// Mean volume of a file's sound in dB, from FFmpeg's volumedetect.
std::optional<double> mean_volume_db(const std::filesystem::path& path) {
  auto run = run_and_capture({"ffmpeg", "-hide_banner", "-nostdin", "-i", path.string(), "-vn",
                              "-af", "volumedetect", "-f", "null", "-"},
                             60.0);
  if (!run || !run->status.success()) return std::nullopt;
  std::smatch match;
  if (!std::regex_search(run->err, match, std::regex("mean_volume: (-?[0-9.]+) dB"))) {
    return std::nullopt;
  }
  return std::stod(match[1]);
}

TEST_F(EncoderTest, TheMixersSoundReachesTheRecording) {
  TempDir dir;
  const auto tone = dir / "tone.wav";
  const auto path = dir / "Service.mp4";
  auto made = run_and_capture({"ffmpeg", "-hide_banner", "-nostdin", "-f", "lavfi", "-i",
                               "sine=frequency=440:sample_rate=48000:duration=1", tone.string()},
                              60.0);
  ASSERT_TRUE(made.ok() && made->status.success());

  auto audio = std::make_shared<Audio>(make_ffmpeg_path_handle(find_program("ffmpeg")));
  Audio::start(audio, std::nullopt, [] { return std::make_shared<NoDevices>(); });
  audio->play_file("music", tone.string(), SoundKind::Music, 1.0f, 0.0f, true);

  EncoderJob job = base_job();
  job.output_args = recording_output_args(path.string());
  job.label = "Recording";
  job.record_path = path.string();
  auto started = start_encoder(std::move(job), *audio);
  ASSERT_TRUE(started.ok()) << started.error();
  auto encoder = started.value();
  encoders_.push_back(encoder);
  EXPECT_TRUE(audio->sink_backlog(encoder->sink_id).has_value());
  pushers_.push_back(std::make_unique<FramePusher>(encoder, kTestWidth, kTestHeight));
  ASSERT_TRUE(wait_status(*encoder, Kind::Live, 30.0)) << joined_log(*encoder);
  ASSERT_TRUE(wait_until([&] { return encoder->state_copy().frames >= 60; }, 30.0));
  pushers_.back()->stop();
  encoder->stop(*audio);
  EXPECT_FALSE(audio->sink_backlog(encoder->sink_id).has_value());
  ASSERT_TRUE(wait_status(*encoder, Kind::Stopped, 15.0)) << joined_log(*encoder);
  ASSERT_TRUE(encoder->wait_finished(15.0));
  audio->fade_out("music", 0.0f);
  EXPECT_TRUE(audio->stop_devices(5.0));

  const Probe probe = probe_media(path);
  ASSERT_TRUE(probe.ok) << probe.error;
  ASSERT_TRUE(probe.audio && probe.video);
  EXPECT_NEAR(std::atof(probe.audio->get("duration").c_str()), probe.duration, 0.35);
  // The tone at 1/8 of full scale times the music gain is about -24 dB; silence would be -91.
  const auto volume = mean_volume_db(path);
  ASSERT_TRUE(volume);
  EXPECT_GT(*volume, -40.0);
  EXPECT_EQ(encoder->dropped_sound->load(), 0u);
}

}  // namespace
}  // namespace vesperine::test
