// The one shared sound state of the process: the operator's switches and gains, the level
// meters, the playing sound files, the stream-bus subscribers (the encoders), the two device
// sample rings and the device status texts.
//
// Threads: created by the engine, shared by std::shared_ptr. Callers: the UI thread (panels,
// break music, take_finished), the compositor thread (video sound), the "mixer" thread, the
// "audio-devices" thread and the sound device callbacks (rings only), decoder readers (their own
// channel only) and the encoders (their own channel and flags only). Every field below has its
// own lock, held only for one operation; the only nesting is `sources` -> a source's child slot
// and `sources` -> `finished`.
//
// Sound format everywhere inside: 48,000 frames/s, stereo, f32 interleaved L,R, full scale ±1.0.
#pragma once

#include <array>
#include <atomic>
#include <future>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/sample_ring.h"
#include "audio/sound_layer.h"
#include "audio/sound_source.h"
#include "util/channel.h"
#include "util/shared_value.h"

namespace vesperine {

// The microphone status's reason when the computer has no sound input at all.
inline constexpr std::string_view kNoMicrophoneFound = "No microphone found";

inline constexpr uint32_t kSampleRate = 48000;
inline constexpr size_t kBlockFrames = 480;                 // 10 ms
inline constexpr size_t kBlockSamples = kBlockFrames * 2;  // 960
// An encoder's sound channel: blocks waiting for its feeder (4 s). The mixer never waits on it.
inline constexpr size_t kAudioSinkCapacity = 400;
// Blocks a sink may be owed before further losses are counted as dropped (10 s).
inline constexpr uint64_t kMaxSinkBacklog = 1000;

// One 10 ms block of the stream bus (after master and the soft clip), shared read-only by all
// sinks.
using AudioBlockSamples = std::array<float, kBlockSamples>;
using AudioBlock = std::shared_ptr<const AudioBlockSamples>;

// The operator's mixer switches and gains (linear). A plain value: copy it, edit it, write back.
struct Controls {
  bool mic_on = true;
  float mic_gain = 1.0f;
  float music_gain = 0.7f;
  float media_gain = 0.9f;
  float master = 1.0f;
  bool monitor_on = true;
  bool break_mute_mic = false;
  bool music_stream = true;
  bool media_stream = true;
  bool music_room = true;
  bool media_room = true;
  float room_gain = 1.0f;

  // "Controls { mic_on: true, mic_gain: 1.0, ... }": every field in order, floats in their
  // shortest round-trip form. The panels compare two of these to see whether a copy changed.
  std::string debug_text() const;
};

// Peak levels, linear (0 silence, 1.0 full scale), rising at once and decaying by 0.93 per block.
struct Meters {
  float mic = 0.0f;
  float music = 0.0f;
  float media = 0.0f;
  float stream = 0.0f;
  float room = 0.0f;
};

// A sound that ended by itself (ran out or failed to start), with the seconds it played.
struct FinishedSound {
  std::string key;
  double seconds = 0.0;
};

// One subscriber of the stream bus, built by the encoder start. The flags and the counter are
// the encoder's own, shared with it.
struct AudioSink {
  Sender<AudioBlock> tx;  // the encoder's bounded channel (kAudioSinkCapacity)
  std::shared_ptr<std::atomic<bool>> connected = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> paused = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<uint64_t>> dropped = std::make_shared<std::atomic<uint64_t>>(0);
  uint64_t id = 0;
  uint64_t backlog = 0;  // blocks owed, paid back later as silence; mixer only
};

// A request to the "audio-devices" thread.
struct DeviceChoice {
  enum class Kind : uint8_t { Microphone = 0, Speakers = 1 };
  Kind kind = Kind::Microphone;
  // Microphone: absent = off; empty or unknown = the default input.
  // Speakers: absent, empty or unknown = the default output.
  std::optional<std::string> name;
};

using SharedText = std::shared_ptr<SharedValue<std::string>>;

class Mixer;

class Audio {
 public:
  // The initial state: empty rings, "Microphone off", "Speakers not started", default controls,
  // meters at 0, nothing playing, no sinks, no device thread.
  explicit Audio(FfmpegPathHandle ffmpeg_path);
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // Starts the "mixer" and "audio-devices" threads (once per process) and asks for the speakers.
  static void start(const std::shared_ptr<Audio>& audio,
                    std::optional<std::string> initial_speaker);
  // The same over another sound device layer (tests).
  static void start(const std::shared_ptr<Audio>& audio,
                    std::optional<std::string> initial_speaker, SoundLayerFactory layers);
  // Ends the "audio-devices" thread, which releases the microphone and the speakers; waits at
  // most `timeout_s` for that. True when it has ended (or never ran). For the program's exit.
  bool stop_devices(double timeout_s);

  // Device choices; dropped before start. Microphone: absent = off, empty = the default input.
  void set_mic_device(std::optional<std::string> name);
  void set_speaker_device(std::optional<std::string> name);

  // Plays a file through FFmpeg under `key`, replacing whatever played there. Gain ramps from 0
  // over `fade_in_s` (at once when 0). Nothing plays when no FFmpeg path is known.
  void play_file(const std::string& key, const std::string& path, SoundKind kind, float gain,
                 float fade_in_s, bool looping);
  // Fades the sound to silence over `seconds` (at least 0.01 s) and removes it unreported.
  void fade_out(const std::string& key, float seconds);
  // True when a sound with this key exists and is not fading out.
  bool is_playing(const std::string& key) const;
  // Seconds mixed so far; absent when no sound has this key (a fading sound still answers).
  std::optional<double> position_secs(const std::string& key) const;
  // The sounds that ended by themselves since the last call.
  std::vector<FinishedSound> take_finished();

  // Stream-bus subscription of an encoder. After unsubscribe no block is sent and the sending
  // end is released, so the encoder's reader sees its channel close.
  void subscribe(AudioSink sink);
  void unsubscribe(uint64_t id);
  // The blocks owed to a sink; absent when not subscribed. For the encoder's status and tests.
  std::optional<uint64_t> sink_backlog(uint64_t id) const;

  Controls controls() const;
  void set_controls(const Controls& controls);
  // Edits the controls under their lock: audio.edit_controls([](Controls& c) { ... }).
  template <class Edit>
  void edit_controls(Edit&& edit) {
    std::lock_guard lock(controls_mutex_);
    edit(controls_);
  }

  Meters meters() const;
  // "Microphone off" until started, "Listening: {device}", or "Microphone problem: {why}"
  // (why = kNoMicrophoneFound when there is no input at all).
  std::string mic_status() const { return mic_status_->get(); }
  std::string speaker_status() const { return speaker_status_->get(); }

  const FfmpegPathHandle& ffmpeg_path() const { return ffmpeg_path_; }
  const std::shared_ptr<SampleRing>& mic_ring() const { return mic_ring_; }
  const std::shared_ptr<SampleRing>& room_ring() const { return room_ring_; }

  // Puts a ready source under `key`, shutting down any source it replaces (unreported).
  // play_file uses it; tests use it to mix a source fed by hand.
  void insert_source(const std::string& key, SoundSource source);

 private:
  friend class Mixer;

  // Immutable after construction: shared handles, each with its own lock inside.
  const FfmpegPathHandle ffmpeg_path_;
  const std::shared_ptr<SampleRing> mic_ring_ = std::make_shared<SampleRing>();
  const std::shared_ptr<SampleRing> room_ring_ = std::make_shared<SampleRing>();
  const SharedText mic_status_;
  const SharedText speaker_status_;

  mutable std::mutex controls_mutex_;
  Controls controls_;  // guarded by controls_mutex_

  mutable std::mutex meters_mutex_;
  Meters meters_;  // guarded by meters_mutex_

  mutable std::mutex sources_mutex_;
  std::map<std::string, SoundSource> sources_;  // guarded by sources_mutex_

  mutable std::mutex finished_mutex_;
  std::vector<FinishedSound> finished_;  // guarded by finished_mutex_

  mutable std::mutex sinks_mutex_;
  std::vector<AudioSink> sinks_;  // guarded by sinks_mutex_

  mutable std::mutex devices_tx_mutex_;
  std::optional<Sender<DeviceChoice>> devices_tx_;  // guarded by devices_tx_mutex_
  std::shared_future<void> devices_done_;            // guarded by devices_tx_mutex_

  void send_device_choice(DeviceChoice choice);
};

// Names (descriptions) of the sound devices that support input and those that support output,
// in the host's order, taken afresh from the sound server, else from PortAudio; empty when there
// are none. `problem` tells why there is no list (kSoundSystemSilent when the sound system did
// not answer within a few seconds). Slow (scans the devices): call from a worker thread.
struct SoundListing {
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  std::optional<std::string> problem;
};
SoundListing list_sound_devices();
// One direction of it: input (true) or output (false).
std::vector<std::string> list_audio_devices(bool input);

}  // namespace vesperine
