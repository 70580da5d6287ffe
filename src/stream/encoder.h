// One running FFmpeg encoder: the live stream or the recording.
//
// FFmpeg reads the stream picture as raw RGBA frames on its standard input and the stream sound
// bus as raw f32le samples from a loopback TCP port on which it listens itself; it sends the
// encoded stream to a fragmented MP4 file, or as FLV over loopback to the relay thread, which
// passes it to one relay FFmpeg per RTMP(S) destination (relays.h).
//
// Threads:
// - start_encoder, set_paused, stop, state copies: the UI thread.
// - push_frame, is_running: the compositor thread, under the engine's frame-sink lock. Never
//   blocks: it only try-sends into the bounded frame channel.
// - Per encoder, started by start_encoder: "enc-sound" (encoder_sound_feeder_thread),
//   "enc-frames" (encoder_frame_writer_thread), "enc-progress" (encoder_progress_thread),
//   "enc-log" (encoder_log_thread), and for the live stream "enc-relay" (encoder_relay_thread);
//   started by stop: "enc-watchdog" (encoder_watchdog_thread).
//   They end by themselves (channel closed, pipe at its end, process reaped), at most about
//   10 s after stop. None of them touches the engine's or the mixer's locks.
// - The mixer thread reads the shared `connected` and `paused` flags and adds to
//   `dropped_sound` through the AudioSink.
//
// Locks: the state lock is a leaf. The only nesting is push_frame's: frame sender, then pacing.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "stream/pacing.h"
#include "util/channel.h"
#include "util/result.h"

namespace vesperine {

class Audio;
struct AudioSink;
class Subprocess;

// One published stream picture: width x height x 4 bytes, RGBA, rows top to bottom, no gaps.
// The same type the engine publishes; shared read-only and never copied on the way to FFmpeg.
using EncoderFrame = std::shared_ptr<const std::vector<uint8_t>>;

// How long an encoder takes at most, after stop, until wait_finished holds: the watchdog's
// 10 s, or for the live stream its relays sending what is still queued (the backlog limit,
// then finishing; relays.h).
inline constexpr double kEncoderLongestEndSeconds = 40.0;

// Frames that may wait for the frame writer (1.5 s); push_frame only try-sends, and what does
// not fit stays owed to the next tick.
inline constexpr size_t kFrameChannelCapacity = 45;
// Lines of FFmpeg's error output kept, oldest first.
inline constexpr size_t kEncoderLogLines = 60;

// What starting an encoder needs; consumed by start_encoder.
struct EncoderJob {
  std::vector<std::string> output_args;  // the output half of the command line, appended last
  // Live stream: per destination (in dest_names order) the output half of its relay's command
  // line. The encoder then sends its FLV to the relays and `output_args` is not used.
  std::vector<std::vector<std::string>> relay_outputs;
  std::string label;                     // "Live on {names}" or "Recording"
  std::vector<std::string> dest_names;   // index N is destination number N; empty: recording
  std::vector<std::string> secrets;      // trimmed stream keys, masked in everything stored
  std::optional<std::string> record_path;
  std::string ffmpeg_path;
  std::string encoder = "libx264";               // FFmpeg video encoder name
  std::array<uint32_t, 2> canvas{1280, 720};     // width, height of the frames pushed
  uint32_t bitrate_kbps = 4000;
  bool hd1080 = false;       // encode at 1920x1080 instead of 1280x720
  bool stats_period = true;  // the FFmpeg accepts "-stats_period"
};

struct EncoderStatus {
  enum class Kind : uint8_t { Starting, Live, Stopping, Stopped, Failed };
  Kind kind = Kind::Starting;
  std::string text;  // Failed: the reason, in plain words for the operator; empty otherwise

  static EncoderStatus failed(std::string text) { return {Kind::Failed, std::move(text)}; }
  bool is_running() const { return kind == Kind::Starting || kind == Kind::Live; }
  bool is_final() const { return kind == Kind::Stopped || kind == Kind::Failed; }
  friend bool operator==(const EncoderStatus&, const EncoderStatus&) = default;
};

// A destination given up after the stream ended, before it had all of it (relays.h).
struct MissedEnd {
  std::string name;
  // Of the stream's end its server had not confirmed getting (the system may still have
  // delivered some of it); 0: a moment, not known exactly.
  double seconds = 0.0;
  friend bool operator==(const MissedEnd&, const MissedEnd&) = default;
};

// Why a destination of the live stream was given up, as the relay thread knew it when it gave
// it up (relays.h). The operator's sentences are in loss_texts.h.
enum class DestinationLoss : uint8_t {
  NoConnection,   // its server could not be reached, or did not answer
  Refused,        // its server refused the address or the stream key, and said so
  Certificate,    // its secure server's certificate could not be verified
  ClosedAtStart,  // its server closed the connection before it took any stream
  Closed,         // its server closed the connection after taking stream
  StoppedTaking,  // its server stopped taking the stream for too long
  RelayFailed,    // its relay could not be started, or ended for a reason of its own
};

// An encoder's status as the UI reads it: copy it with Encoder::state_copy.
struct EncoderState {
  std::optional<double> paused_since;  // start of the current pause (process time)
  std::deque<std::string> log;         // newest kEncoderLogLines lines, keys masked
  std::vector<uint32_t> failed;        // numbers of the destinations given up, each once
  std::vector<DestinationLoss> failed_why;  // why each of `failed` was, in the same order
  EncoderStatus status;
  uint64_t frames = 0;        // as FFmpeg last reported
  double started_at = 0.0;    // process time of the start
  double paused_total = 0.0;  // seconds in finished pauses
  float fps = 0.0f;
  float kbps = 0.0f;   // output size over output time, from 1 s of output on; 0: none yet
  uint64_t total_size = 0;  // bytes written so far, as FFmpeg last reported (0: unknown)
  float speed = 0.0f;  // 1.0 is real time
  // The live stream stays Starting until a destination's server has taken stream data; the
  // relays clear this then (it is never set for the recording).
  bool awaits_destination = false;
  // Per destination number: seconds of stream it is behind the encoder, to a tenth (under a
  // second while it keeps up; 0 once given up).
  std::vector<float> behind_s;
  // Once the stream has ended, per destination number: seconds of it still to be sent, to a
  // tenth (empty before; 0 once sent or given up).
  std::vector<float> sending_last_s;
  std::vector<MissedEnd> missed_end;
};

// EncoderState behind its own (leaf) lock, shared by the encoder and its worker threads.
class SharedEncoderState {
 public:
  explicit SharedEncoderState(EncoderState initial) : state_(std::move(initial)) {}
  EncoderState clone() const {
    std::lock_guard lock(mutex_);
    return state_;
  }
  // Runs `edit(EncoderState&)` under the lock; keep it short and call nothing else from it.
  template <class Edit>
  auto edit(Edit&& edit) {
    std::lock_guard lock(mutex_);
    return edit(state_);
  }

 private:
  mutable std::mutex mutex_;
  EncoderState state_;  // guarded by mutex_
};

// What the encoder needs of the mixer: Audio is the real one; tests may stand in for it.
class SoundBus {
 public:
  virtual ~SoundBus() = default;
  virtual void subscribe(AudioSink sink) = 0;
  virtual void unsubscribe(uint64_t sink_id) = 0;
};

struct EncoderChildSlot;
struct WorkerGroup;

class Encoder {
 public:
  struct Parts;  // built by start_encoder
  explicit Encoder(Parts parts);
  ~Encoder();
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  // Offers the newest stream picture (compositor thread, every tick). Does nothing before the
  // sound connection, while paused, after stop, or when the frame is not of the job's size.
  // Otherwise sends the picture as often as 30 frames a second of unpaused time since the
  // first offered frame ask for; never waits.
  void push_frame(const EncoderFrame& frame, uint32_t width, uint32_t height);
  // Pauses or resumes (a break can pause the recording): nothing is sent while paused, and the
  // paused span is left out of the picture clock, so resuming never sends a burst.
  void set_paused(bool paused);
  // Winds the encoder down and returns at once: FFmpeg's inputs are closed so it finishes its
  // outputs; a watchdog kills it if it has not ended 10 s later.
  void stop(Audio& audio);
  void stop(SoundBus& bus);
  // Starting or Live.
  bool is_running() const;
  EncoderState state_copy() const { return state->clone(); }
  bool is_paused() const { return paused->load(); }
  uint64_t dropped_total() const { return dropped_frames->load() + dropped_sound->load(); }
  // Waits until every worker thread (and the watchdog, after stop) has ended; false on
  // timeout. After stop, a live stream's relays are then done sending what they held.
  bool wait_finished(double timeout_s) const;
  // The FFmpeg process id while it is held (tests).
  std::optional<int> child_pid() const;

  // Immutable after start.
  const std::string label;
  const std::vector<std::string> dest_names;
  const std::optional<std::string> record_path;
  const std::array<uint32_t, 2> canvas;
  const uint64_t sink_id;

  // Shared with the worker threads and the mixer's AudioSink.
  const std::shared_ptr<SharedEncoderState> state;
  const std::shared_ptr<std::atomic<bool>> connected;
  const std::shared_ptr<std::atomic<bool>> paused;
  const std::shared_ptr<std::atomic<uint64_t>> dropped_frames;
  const std::shared_ptr<std::atomic<uint64_t>> dropped_sound;

 private:
  const std::shared_ptr<EncoderChildSlot> child_;
  const std::shared_ptr<WorkerGroup> workers_;

  std::mutex frames_tx_mutex_;
  std::optional<Sender<EncoderFrame>> frames_tx_;  // guarded by frames_tx_mutex_; empty: stopped

  std::mutex pacing_mutex_;
  Pacing pacing_;  // guarded by pacing_mutex_

  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> warned_wrong_size_{false};
};

// Starts FFmpeg for the job and the four worker threads, and subscribes the encoder's sound
// sink. Errors are plain texts for an error toast ("Could not start FFmpeg: ..."); on error
// nothing is left running or subscribed.
Result<std::shared_ptr<Encoder>> start_encoder(EncoderJob job, Audio& audio);
Result<std::shared_ptr<Encoder>> start_encoder(EncoderJob job, SoundBus& bus);

}  // namespace vesperine
