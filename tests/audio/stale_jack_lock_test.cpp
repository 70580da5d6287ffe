// The sound devices on a machine where a killed JACK client left its lock held: every start of
// PortAudio waits there for ever. Listing and opening must end within seconds and say that the
// computer's sound system did not answer, and the devices must come back once it answers again.
// These tests run alone (tests/CMakeLists.txt): the lock stops every PortAudio on the machine.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <thread>

#include "audio/alsa_server_plugins.h"
#include "audio/audio.h"
#include "support/sound_env.h"
#include "support/stale_jack_lock.h"
#include "support/temp_dir.h"
#include "util/subprocess.h"

namespace vesperine {
namespace {

using Clock = std::chrono::steady_clock;

template <class Pred>
bool wait_until(double limit_s, Pred pred) {
  const auto until = Clock::now() + std::chrono::duration<double>(limit_s);
  while (!pred()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr const char* kMicSilent =
    "Microphone problem: The computer's sound system did not answer. Press Try again";
constexpr const char* kSpeakersSilent =
    "Speaker problem: The computer's sound system did not answer. Press Try again";

// No sound server: only PortAudio is left, as on a machine without PulseAudio or PipeWire.
class StaleJackLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::isolate_sound(env_, dir_);
    // A PortAudio that an earlier test of this program started is let go, so it starts anew.
    make_portaudio_layer()->look_again();
    ASSERT_TRUE(lock_.emplace().in_place()) << lock_->problem();
  }
  test::TempDir dir_;
  test::ScopedEnv env_;
  std::optional<test::StaleJackLock> lock_;
};

TEST_F(StaleJackLockTest, ListingEndsWithinSecondsAndSaysTheSoundSystemDidNotAnswer) {
  const auto start = Clock::now();
  const SoundListing listing = list_sound_devices();
  const double took = seconds_since(start);
  EXPECT_LT(took, 15.0);
  ASSERT_TRUE(listing.problem) << "listed " << listing.inputs.size() << " inputs in " << took << " s";
  EXPECT_EQ(*listing.problem, "The computer's sound system did not answer");
  EXPECT_TRUE(listing.inputs.empty());
  EXPECT_TRUE(listing.outputs.empty());
}

// The program's own PortAudio is never started while the sound system does not answer, so once
// the lock is cleared, Try again (the same choice again) reaches the devices: here the machine
// has none, which is a normal state with its own text.
TEST_F(StaleJackLockTest, DevicesSayTheSoundSystemDidNotAnswerAndTryAgainWorksOnceItAnswers) {
  auto audio = std::make_shared<Audio>(make_ffmpeg_path_handle());
  Audio::start(audio, std::nullopt);
  audio->set_mic_device("");
  EXPECT_TRUE(wait_until(30, [&] { return audio->speaker_status() == kSpeakersSilent; }))
      << audio->speaker_status();
  EXPECT_TRUE(wait_until(30, [&] { return audio->mic_status() == kMicSilent; })) << audio->mic_status();

  lock_->clear();
  audio->set_mic_device("");
  EXPECT_TRUE(wait_until(30, [&] { return audio->mic_status() != kMicSilent; })) << audio->mic_status();
  EXPECT_TRUE(audio->mic_status() == "Microphone problem: No microphone found" ||
              audio->mic_status().starts_with("Listening: "))
      << audio->mic_status();
  EXPECT_TRUE(audio->stop_devices(10.0));
}

// Listing ALSA's devices opens each one; a JACK device would start a JACK client, which waits on
// the lock. Left out, it is an unknown device at once. (A machine without ALSA's JACK plugin has
// no such device either way.)
TEST_F(StaleJackLockTest, AlsaJackDevicesAreNotOpenedToList) {
  leave_out_jack_devices();
  std::promise<int> opened;
  std::future<int> result = opened.get_future();
  // On its own thread: if it waits on the lock for ever, the test still ends.
  std::thread([opened = std::move(opened)]() mutable {
    snd_pcm_t* pcm = nullptr;
    const int error = snd_pcm_open(&pcm, "jack", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (error == 0) snd_pcm_close(pcm);
    opened.set_value(error);
  }).detach();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready)
      << "opening ALSA's \"jack\" device waited on the JACK lock";
  EXPECT_EQ(result.get(), -ENOENT);
}

// The sound tests without a sound server, run as they run in the test command: they end within
// their bounds and say what they saw instead of waiting for ever.
TEST_F(StaleJackLockTest, NoSoundServerTestsEndAndSayWhy) {
  const auto start = Clock::now();
  auto run = run_and_capture({"/proc/self/exe", "--gtest_filter=NoSoundServer.*"}, 120);
  ASSERT_TRUE(run) << run.error();
  EXPECT_FALSE(run->timed_out) << run->out;
  EXPECT_TRUE(run->status.success()) << run->status.describe() << "\n" << run->out;
  EXPECT_NE(run->out.find("sound devices could not be listed: The computer's sound system did not answer"),
            std::string::npos)
      << run->out;
  EXPECT_LT(seconds_since(start), 60.0);
}

}  // namespace
}  // namespace vesperine
