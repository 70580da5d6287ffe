// Sound files through a real FFmpeg: tone files made by the test play at the right level and
// length and are reported finished; failures end as 0-second sounds.
#include "audio/sound_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "audio/audio.h"
#include "audio/mixer.h"
#include "support/temp_dir.h"
#include "util/subprocess.h"

namespace vesperine {
namespace {

using Clock = std::chrono::steady_clock;

TEST(SoundFile, DecoderArguments) {
  EXPECT_EQ(decoder_arguments("/usr/bin/ffmpeg", "/m/a b.mp3", false),
            (std::vector<std::string>{"/usr/bin/ffmpeg", "-hide_banner", "-loglevel", "error",
                                      "-nostdin", "-i", "file:/m/a b.mp3", "-vn", "-f", "f32le",
                                      "-ac", "2", "-ar", "48000", "pipe:1"}));
  EXPECT_EQ(decoder_arguments("ffmpeg", "x.wav", true),
            (std::vector<std::string>{"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin",
                                      "-stream_loop", "-1", "-i", "file:x.wav", "-vn", "-f",
                                      "f32le", "-ac", "2", "-ar", "48000", "pipe:1"}));
}

// A stereo tone of the given amplitude and length, as 16-bit WAV at 44.1 kHz so the decoder
// has to convert it.
std::string make_tone(const test::TempDir& dir, const std::string& name, double amplitude,
                      double seconds) {
  const std::string path = (dir / name).string();
  const std::string expr = std::to_string(amplitude) + "*sin(2*PI*440*t)";
  auto run = run_and_capture({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-f",
                              "lavfi", "-i",
                              "aevalsrc=" + expr + "|" + expr + ":s=44100:d=" +
                                  std::to_string(seconds),
                              "-c:a", "pcm_f32le", "-y", path},
                             30);
  EXPECT_TRUE(run && run->status.success()) << (run ? run->err : run.error());
  return path;
}

struct Player {
  std::shared_ptr<Audio> audio = std::make_shared<Audio>(make_ffmpeg_path_handle("ffmpeg"));
  Mixer mixer{audio};
  Receiver<AudioBlock> rx;
  const Clock::time_point start = Clock::now();  // the mixer's clock runs from here

  Player() {
    auto [tx, r] = bounded_channel<AudioBlock>(100000);
    AudioSink sink;
    sink.tx = std::move(tx);
    sink.id = 1;
    sink.connected->store(true);
    rx = std::move(r);
    audio->subscribe(std::move(sink));
    audio->edit_controls([](Controls& c) { c.music_gain = 1.0f; });
  }

  // Mixes in real time until something finishes, `done` holds, or `limit_s` passes.
  template <class Done>
  std::vector<FinishedSound> run_until(double limit_s, Done done) {
    const auto until = Clock::now() + std::chrono::duration<double>(limit_s);
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
      const std::chrono::duration<double> t = Clock::now() - start;
      mixer.wake(t.count());
      auto finished = audio->take_finished();
      if (!finished.empty() || done() || Clock::now() > until) return finished;
    }
  }
  std::vector<FinishedSound> run(double limit_s) {
    return run_until(limit_s, [] { return false; });
  }

  std::vector<float> stream() {
    std::vector<float> out;
    while (auto block = rx.try_recv()) out.insert(out.end(), (*block)->begin(), (*block)->end());
    return out;
  }
};

TEST(SoundFile, ToneFilePlaysAtItsLevelAndLengthAndFinishes) {
  test::TempDir dir;
  const std::string tone = make_tone(dir, "tone.wav", 0.5, 1.0);
  Player p;
  p.audio->play_file("music", tone, SoundKind::Music, 1.0f, 0.0f, false);
  EXPECT_TRUE(p.audio->is_playing("music"));
  auto finished = p.run(10.0);
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].key, "music");
  EXPECT_DOUBLE_EQ(finished[0].seconds, 1.0);
  EXPECT_FALSE(p.audio->is_playing("music"));

  const std::vector<float> s = p.stream();
  float peak = 0;
  double energy = 0;
  size_t sounding = 0;  // frames that carry sound; a slow decoder leaves exact zeros between
  for (size_t i = 0; i < s.size(); i += 2) {
    EXPECT_EQ(s[i], s[i + 1]);
    peak = std::max(peak, std::fabs(s[i]));
    energy += static_cast<double>(s[i]) * s[i];
    if (std::fabs(s[i]) > 1e-6f) ++sounding;
  }
  EXPECT_NEAR(peak, 0.5f, 0.01f);
  // 1 s of a sine of amplitude 0.5 has a mean square of 0.125 over 48,000 frames.
  EXPECT_NEAR(energy / 48000.0, 0.125, 0.005);
  EXPECT_LE(sounding, 48000u);
  EXPECT_GE(sounding, 47900u);
}

TEST(SoundFile, UnreadableFilesEndAsZeroSecondSounds) {
  test::TempDir dir;
  test::write_file(dir / "notes.txt", "not a sound");
  ASSERT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0600), 0);  // FFmpeg would wait on it for ever
  struct Case {
    const char* name;
    std::string ffmpeg;
    std::string path;
  } cases[] = {
      {"missing file", "ffmpeg", (dir / "missing.mp3").string()},
      {"text file", "ffmpeg", (dir / "notes.txt").string()},
      {"FIFO", "ffmpeg", (dir / "pipe.mp3").string()},
      {"FFmpeg cannot start", (dir / "no-ffmpeg").string(), (dir / "notes.txt").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player p;
    p.audio->ffmpeg_path()->set(c.ffmpeg);
    p.audio->play_file("music", c.path, SoundKind::Music, 1.0f, 1.2f, false);
    auto finished = p.run(10.0);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].key, "music");
    EXPECT_EQ(finished[0].seconds, 0.0);
  }
}

TEST(SoundFile, ReplacingAndMissingFfmpeg) {
  test::TempDir dir;
  const std::string tone = make_tone(dir, "tone.wav", 0.5, 0.5);
  Player p;
  p.audio->play_file("media:a", tone, SoundKind::Media, 1.0f, 0.15f, true);
  p.run(0.3);
  ASSERT_TRUE(p.audio->is_playing("media:a"));
  // The same key again: the old one stops at once, unreported, and the new one starts over.
  p.audio->play_file("media:a", tone, SoundKind::Media, 1.0f, 0.15f, true);
  EXPECT_EQ(*p.audio->position_secs("media:a"), 0.0);
  // Looping: still playing well after the file's length.
  EXPECT_TRUE(p.run_until(10.0, [&] { return *p.audio->position_secs("media:a") > 0.9; }).empty());
  EXPECT_TRUE(p.audio->is_playing("media:a"));
  EXPECT_GT(*p.audio->position_secs("media:a"), 0.9);
  // No FFmpeg: the old sound stops and nothing plays.
  p.audio->ffmpeg_path()->set("");
  p.audio->play_file("media:a", tone, SoundKind::Media, 1.0f, 0.15f, true);
  EXPECT_FALSE(p.audio->position_secs("media:a").has_value());
  EXPECT_TRUE(p.run(0.1).empty());
}

TEST(SoundFile, LoopingSoundEndsByFadingOut) {
  test::TempDir dir;
  const std::string tone = make_tone(dir, "tone.wav", 0.5, 0.3);
  Player p;
  p.audio->play_file("music", tone, SoundKind::Music, 1.0f, 0.0f, true);
  EXPECT_TRUE(p.run(0.5).empty());
  p.audio->fade_out("music", 0.2f);
  EXPECT_FALSE(p.audio->is_playing("music"));
  // The ramp moves with the frames mixed, so a loaded machine only makes it take longer.
  EXPECT_TRUE(p.run_until(10.0, [&] { return !p.audio->position_secs("music"); }).empty());
  EXPECT_FALSE(p.audio->position_secs("music").has_value());
}

}  // namespace
}  // namespace vesperine
