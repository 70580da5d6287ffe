// The real sound devices against a private PulseAudio daemon that each test starts and stops
// itself (null sinks "room" and "micfeed", and a desk input that carries what micfeed plays),
// and without any daemon at all. Skipped cleanly where PulseAudio cannot start. Every wait is
// bounded; no process is left.
#include <signal.h>
#include <unistd.h>
#include <poll.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "audio/audio.h"
#include "support/sound_env.h"
#include "support/temp_dir.h"
#include "util/subprocess.h"

namespace vesperine {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kPi = 3.14159265358979323846;

using test::isolate_sound;
using test::ScopedEnv;

template <class Pred>
bool wait_until(double limit_s, Pred pred) {
  const auto until = Clock::now() + std::chrono::duration<double>(limit_s);
  while (!pred()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool ok(const std::vector<std::string>& argv) {
  auto run = run_and_capture(argv, 10);
  return run && run->status.success();
}

// What a command printed; empty when it failed.
std::string output_of(const std::vector<std::string>& argv) {
  auto run = run_and_capture(argv, 10);
  return run && run->status.success() ? run->out : std::string();
}

std::unique_ptr<Subprocess> spawn_quiet(std::vector<std::string> argv, bool pipe_out = false) {
  SpawnOptions options;
  options.argv = std::move(argv);
  options.pipe_stdout = pipe_out;
  options.stdout_to_null = !pipe_out;
  options.stderr_to_null = true;
  auto spawned = Subprocess::spawn(options);
  return spawned ? std::move(spawned.value()) : nullptr;
}

// Raw f32le stereo 48 kHz: a 440 Hz sine of the given amplitude.
void write_tone(const std::filesystem::path& path, float amplitude, double seconds) {
  const size_t frames = static_cast<size_t>(seconds * 48000);
  std::string bytes(frames * 8, '\0');
  for (size_t i = 0; i < frames; ++i) {
    const float v = amplitude * static_cast<float>(std::sin(2 * kPi * 440.0 * i / 48000.0));
    std::memcpy(&bytes[i * 8], &v, 4);
    std::memcpy(&bytes[i * 8 + 4], &v, 4);
  }
  test::write_file(path, bytes);
}

constexpr const char* kRoom = "Room Speakers";
constexpr const char* kFeed = "Desk Feed";
constexpr const char* kDesk = "USB Audio Desk";

// A server module with its arguments, loaded at the daemon's start or while it runs.
struct Module {
  std::string name;
  std::vector<std::string> args;

  std::string daemon_argument() const {
    std::string text = "--load=" + name;
    for (const std::string& arg : args) text += " " + arg;
    return text;
  }
  bool load_now() const {
    std::vector<std::string> argv = {"pactl", "load-module", name};
    argv.insert(argv.end(), args.begin(), args.end());
    return ok(argv);
  }
};

// Unloads the loaded module whose arguments mention `argument`, as unplugging its device would.
bool unload_module_with(const std::string& argument) {
  std::istringstream lines(output_of({"pactl", "list", "short", "modules"}));
  for (std::string line; std::getline(lines, line);) {
    if (line.find(argument) == std::string::npos) continue;
    return ok({"pactl", "unload-module", line.substr(0, line.find('\t'))});
  }
  return false;
}

Module null_sink(const std::string& sink, const std::string& description) {
  return {"module-null-sink",
          {"sink_name=" + sink, "rate=48000",
           "sink_properties='device.description=\"" + description + "\"'"}};
}

// A true input (not a monitor) that carries what `sink` plays.
Module input_of(const std::string& sink, const std::string& description) {
  return {"module-remap-source",
          {"master=" + sink + ".monitor", "source_name=" + sink + "_in",
           "source_properties='device.description=\"" + description + "\"'"}};
}

class PulseDaemon {
 public:
  explicit PulseDaemon(const test::TempDir& dir) : dir_(dir) {}
  ~PulseDaemon() {
    // Clients first, then the daemon; each stop kills and waits for its own child only.
    for (auto* child : {&feeder_, &keepalive_, &daemon_}) {
      if (*child) (*child)->stop(2.0);
    }
  }

  // False when PulseAudio cannot be started here (the test then skips).
  bool start() {
    std::vector<std::string> argv = {"pulseaudio", "--daemonize=no", "--exit-idle-time=-1",
                                     "--system=false", "--use-pid-file=no", "-n",
                                     "--load=module-native-protocol-unix",
                                     "--log-target=file:" + (dir_ / "pulse.log").string()};
    for (const Module& module :
         {null_sink("room", kRoom), null_sink("micfeed", kFeed), input_of("micfeed", kDesk)}) {
      argv.push_back(module.daemon_argument());
    }
    daemon_ = spawn_quiet(argv);
    if (!daemon_) return false;
    if (!wait_until(10, [&] { return !daemon_->running() ? true : ok({"pactl", "info"}); }) ||
        !daemon_->running()) {
      return false;
    }
    if (!ok({"pactl", "set-default-sink", "room"}) ||
        !ok({"pactl", "set-default-source", "micfeed.monitor"})) {
      return false;
    }
    // A connected low-latency stream keeps the null sink from idling into 2 s blocks.
    keepalive_ = spawn_quiet({"pacat", "--raw", "--latency-msec=10", "--format=s16le",
                              "--rate=48000", "--channels=2", "-d", "room", "/dev/zero"});
    return keepalive_ != nullptr;
  }

  // Plays a raw tone file into the "micfeed" sink, which the desk input carries. Its monitor is
  // the server's default input, which is never taken as a microphone.
  bool feed_microphone(const std::filesystem::path& raw_tone) {
    feeder_ = spawn_quiet({"pacat", "--raw", "--latency-msec=10", "--format=float32le",
                           "--rate=48000", "--channels=2", "-d", "micfeed", raw_tone.string()});
    return feeder_ != nullptr;
  }

 private:
  const test::TempDir& dir_;
  std::unique_ptr<Subprocess> daemon_;
  std::unique_ptr<Subprocess> keepalive_;
  std::unique_ptr<Subprocess> feeder_;
};

// Reads the room sink's monitor for at most `limit_s`, handing each 100 ms window's peak to
// `window` until it returns true; true when it did.
template <class Window>
bool watch_room_monitor(double limit_s, Window window) {
  auto rec = spawn_quiet({"parec", "--raw", "--latency-msec=10", "--format=float32le",
                          "--rate=48000", "--channels=2", "-d", "room.monitor"},
                         true);
  if (!rec) return false;
  constexpr size_t kWindowSamples = 9600;
  std::vector<float> buffer(4096);
  float peak = 0;
  size_t seen = 0;
  bool done = false;
  const auto until = Clock::now() + std::chrono::duration<double>(limit_s);
  while (!done && Clock::now() < until) {
    pollfd pfd{rec->stdout_fd(), POLLIN, 0};
    if (::poll(&pfd, 1, 100) <= 0) continue;
    const ssize_t n = ::read(rec->stdout_fd(), buffer.data(), buffer.size() * 4);
    if (n <= 0) break;
    for (size_t i = 0; i < static_cast<size_t>(n) / 4 && !done; ++i) {
      peak = std::max(peak, std::fabs(buffer[i]));
      if (++seen == kWindowSamples) {
        done = window(peak);
        peak = 0;
        seen = 0;
      }
    }
  }
  rec->stop(1.0);
  return done;
}

class PulseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    isolate_sound(env_, dir_);
    if (!daemon_.start()) GTEST_SKIP() << "PulseAudio cannot start on this machine";
  }
  void TearDown() override {
    // Close the streams before the daemon goes.
    if (audio_) {
      EXPECT_TRUE(audio_->stop_devices(10.0));
    }
  }

  test::TempDir dir_;
  ScopedEnv env_;
  PulseDaemon daemon_{dir_};
  std::shared_ptr<Audio> audio_;
};

TEST_F(PulseTest, DevicesAreListedByTheirDescriptions) {
  // Outputs in the server's order; the inputs leave out the monitors of the two outputs.
  EXPECT_EQ(list_audio_devices(false), (std::vector<std::string>{kRoom, kFeed}));
  EXPECT_EQ(list_audio_devices(true), (std::vector<std::string>{kDesk}));
}

TEST_F(PulseTest, MicrophoneListensAndItsMeterMoves) {
  write_tone(dir_ / "tone.raw", 0.5f, 20.0);
  ASSERT_TRUE(daemon_.feed_microphone(dir_ / "tone.raw"));
  audio_ = std::make_shared<Audio>(make_ffmpeg_path_handle());
  Audio::start(audio_, std::nullopt);
  EXPECT_TRUE(wait_until(10, [&] { return audio_->speaker_status() == "Room sound: Room Speakers"; }))
      << audio_->speaker_status();
  // A saved input that is not connected: the default input, named by its description (the
  // server's default is the feed's monitor, which is passed over).
  audio_->set_mic_device("Old Mixer");
  ASSERT_TRUE(wait_until(10, [&] { return audio_->mic_status() == "Listening: USB Audio Desk"; }))
      << audio_->mic_status();
  audio_->set_mic_device(kDesk);
  ASSERT_TRUE(wait_until(10, [&] { return audio_->mic_status() == "Listening: USB Audio Desk"; }))
      << audio_->mic_status();
  EXPECT_TRUE(wait_until(10, [&] { return audio_->meters().mic > 0.3f; }))
      << "mic level " << audio_->meters().mic;
  EXPECT_LE(audio_->meters().mic, 0.55f);
  // Off again: the status says so and the level falls away.
  audio_->set_mic_device(std::nullopt);
  EXPECT_TRUE(wait_until(10, [&] { return audio_->mic_status() == "Microphone off"; }));
  EXPECT_TRUE(wait_until(10, [&] { return audio_->meters().mic < 0.01f; }));
}

TEST_F(PulseTest, DevicesPluggedInWhileRunningCanBeChosen) {
  audio_ = std::make_shared<Audio>(make_ffmpeg_path_handle());
  Audio::start(audio_, std::nullopt);
  ASSERT_TRUE(wait_until(10, [&] { return audio_->speaker_status() == "Room sound: Room Speakers"; }))
      << audio_->speaker_status();
  ASSERT_TRUE(null_sink("usbmixer", "USB Mixer").load_now());
  ASSERT_TRUE(input_of("usbmixer", "USB Mixer Input").load_now());
  EXPECT_EQ(list_audio_devices(false), (std::vector<std::string>{kRoom, kFeed, "USB Mixer"}));
  EXPECT_EQ(list_audio_devices(true), (std::vector<std::string>{kDesk, "USB Mixer Input"}));
  audio_->set_mic_device("USB Mixer Input");
  EXPECT_TRUE(wait_until(10, [&] { return audio_->mic_status() == "Listening: USB Mixer Input"; }))
      << audio_->mic_status();
  audio_->set_speaker_device("USB Mixer");
  EXPECT_TRUE(wait_until(10, [&] { return audio_->speaker_status() == "Room sound: USB Mixer"; }))
      << audio_->speaker_status();
}

TEST_F(PulseTest, RoomSoundReachesTheSpeakers) {
  write_tone(dir_ / "tone.raw", 0.5f, 2.0);
  // The test's tone as a file FFmpeg can read: raw f32le needs its format named, so wrap it.
  ASSERT_TRUE(ok({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-f", "f32le",
                  "-ar", "48000", "-ac", "2", "-i", (dir_ / "tone.raw").string(), "-c:a",
                  "pcm_f32le", "-y", (dir_ / "tone.wav").string()}));
  audio_ = std::make_shared<Audio>(make_ffmpeg_path_handle("ffmpeg"));
  audio_->edit_controls([](Controls& c) { c.music_gain = 1.0f; });
  Audio::start(audio_, std::nullopt);
  ASSERT_TRUE(wait_until(10, [&] { return audio_->speaker_status().starts_with("Room sound: "); }))
      << audio_->speaker_status();
  audio_->play_file("music", (dir_ / "tone.wav").string(), SoundKind::Music, 1.0f, 0.0f, true);
  float loudest = 0;
  EXPECT_TRUE(watch_room_monitor(10.0, [&](float peak) {
    loudest = std::max(loudest, peak);
    return peak > 0.45f;
  })) << "loudest " << loudest;
  EXPECT_LT(loudest, 0.56f);
  EXPECT_GT(audio_->meters().room, 0.4f);

  // Monitor off: the room goes quiet (once what the devices buffered has played) while the
  // stream keeps the sound.
  audio_->edit_controls([](Controls& c) { c.monitor_on = false; });
  EXPECT_TRUE(watch_room_monitor(10.0, [](float peak) { return peak < 0.01f; }));
  // The speakers take what the mixer put in the ring before the switch at their own pace.
  EXPECT_TRUE(wait_until(10, [&] { return audio_->room_ring()->size() == 0u; }))
      << audio_->room_ring()->size() << " samples left";
  EXPECT_GT(audio_->meters().stream, 0.4f);
  audio_->fade_out("music", 0.05f);
}

// The sound server would move a recording whose source went to its default source, here the
// monitor of the feed's own output: the stream would then carry the room's sound as the
// microphone. The capture ends instead, and the status says so.
TEST_F(PulseTest, AnUnpluggedMicrophoneIsToldAndNeverMovedToAnotherSource) {
  write_tone(dir_ / "tone.raw", 0.5f, 60.0);
  ASSERT_TRUE(daemon_.feed_microphone(dir_ / "tone.raw"));
  audio_ = std::make_shared<Audio>(make_ffmpeg_path_handle());
  Audio::start(audio_, std::nullopt);
  audio_->set_mic_device(kDesk);
  ASSERT_TRUE(wait_until(10, [&] { return audio_->mic_status() == "Listening: USB Audio Desk"; }))
      << audio_->mic_status();
  ASSERT_TRUE(wait_until(10, [&] { return audio_->meters().mic > 0.3f; }));

  ASSERT_TRUE(unload_module_with("source_name=micfeed_in"));
  const std::string gone =
      "Microphone problem: USB Audio Desk was disconnected. Plug it back in and press Try again, "
      "or pick another input";
  EXPECT_TRUE(wait_until(10, [&] { return audio_->mic_status() == gone; })) << audio_->mic_status();
  // No recording of ours is left on any source, and no sound reaches the microphone's ring.
  EXPECT_TRUE(wait_until(10, [&] {
    return output_of({"pactl", "list", "source-outputs"}).find("Vesperine") == std::string::npos;
  })) << output_of({"pactl", "list", "source-outputs"});
  EXPECT_TRUE(wait_until(10, [&] { return audio_->meters().mic < 0.01f; }))
      << "mic level " << audio_->meters().mic;

  // Try again with the saved name: as for any missing device, the default input, which is
  // never a monitor; with none left, the problem says so.
  audio_->set_mic_device(kDesk);
  EXPECT_TRUE(wait_until(10, [&] {
    return audio_->mic_status() == "Microphone problem: No microphone found";
  })) << audio_->mic_status();
  ASSERT_TRUE(input_of("micfeed", "Spare Mic").load_now());
  audio_->set_mic_device(kDesk);
  EXPECT_TRUE(wait_until(10, [&] { return audio_->mic_status() == "Listening: Spare Mic"; }))
      << audio_->mic_status();
}

TEST_F(PulseTest, AMicrophonePausedByTheServerIsToldUntilItComesBack) {
  audio_ = std::make_shared<Audio>(make_ffmpeg_path_handle());
  Audio::start(audio_, std::nullopt);
  audio_->set_mic_device(kDesk);
  ASSERT_TRUE(wait_until(10, [&] { return audio_->mic_status() == "Listening: USB Audio Desk"; }))
      << audio_->mic_status();
  ASSERT_TRUE(ok({"pactl", "suspend-source", "micfeed_in", "1"}));
  EXPECT_TRUE(wait_until(10, [&] {
    return audio_->mic_status() ==
           "Microphone problem: The computer paused USB Audio Desk. It comes back by itself; if "
           "it does not, press Try again";
  })) << audio_->mic_status();
  ASSERT_TRUE(ok({"pactl", "suspend-source", "micfeed_in", "0"}));
  EXPECT_TRUE(wait_until(10, [&] { return audio_->mic_status() == "Listening: USB Audio Desk"; }))
      << audio_->mic_status();
}

// A machine whose sound libraries do not answer (see stale_jack_lock_test.cpp) has nothing to
// show these tests; they say so instead of waiting.
#define SKIP_WHEN_THE_SOUND_SYSTEM_IS_SILENT(listing)                                    \
  if ((listing).problem) {                                                              \
    GTEST_SKIP() << "sound devices could not be listed: " << *(listing).problem          \
                 << " (for example a JACK lock left held in /dev/shm/jack_db-<uid>)";   \
  }

// Without a server the sound starts through the probe and then PortAudio in this process, each
// slow in a checked build on a busy machine.
constexpr double kSoundStartSeconds = 60;

TEST(NoSoundServer, NoDeviceIsANormalState) {
  test::TempDir dir;
  ScopedEnv env;
  isolate_sound(env, dir);
  const SoundListing listing = list_sound_devices();
  SKIP_WHEN_THE_SOUND_SYSTEM_IS_SILENT(listing);
  if (!listing.inputs.empty() || !listing.outputs.empty()) {
    GTEST_SKIP() << "sound devices are listed without a sound server (real hardware, or a "
                    "daemon seen earlier in this process)";
  }
  auto audio = std::make_shared<Audio>(make_ffmpeg_path_handle());
  Audio::start(audio, "Speakers that are not there");
  audio->set_mic_device("");
  EXPECT_TRUE(wait_until(kSoundStartSeconds, [&] {
    return audio->speaker_status() == "Speaker problem: No speakers found";
  })) << audio->speaker_status();
  EXPECT_TRUE(wait_until(kSoundStartSeconds, [&] {
    return audio->mic_status() == "Microphone problem: No microphone found";
  })) << audio->mic_status();
  EXPECT_TRUE(audio->stop_devices(10.0));
}

TEST(NoSoundServer, AServerStartedLaterIsFoundByALookAgain) {
  test::TempDir dir;
  ScopedEnv env;
  isolate_sound(env, dir);
  const SoundListing listing = list_sound_devices();
  SKIP_WHEN_THE_SOUND_SYSTEM_IS_SILENT(listing);
  if (!listing.inputs.empty()) {
    GTEST_SKIP() << "sound inputs are listed without a sound server (real hardware)";
  }
  auto audio = std::make_shared<Audio>(make_ffmpeg_path_handle());
  Audio::start(audio, std::nullopt);
  audio->set_mic_device(kDesk);
  ASSERT_TRUE(wait_until(kSoundStartSeconds, [&] {
    return audio->mic_status() == "Microphone problem: No microphone found";
  })) << audio->mic_status();
  {
    PulseDaemon daemon(dir);
    if (!daemon.start()) {
      EXPECT_TRUE(audio->stop_devices(10.0));
      GTEST_SKIP() << "PulseAudio cannot start on this machine";
    }
    EXPECT_EQ(list_audio_devices(true), (std::vector<std::string>{kDesk}));
    audio->set_mic_device(kDesk);
    EXPECT_TRUE(wait_until(kSoundStartSeconds, [&] { return audio->mic_status() == "Listening: USB Audio Desk"; }))
        << audio->mic_status();
    EXPECT_TRUE(audio->stop_devices(10.0));  // the streams close before the daemon goes
  }
}

}  // namespace
}  // namespace vesperine
