/*
 * Builds and runs one FFmpeg process and the worker threads around it, from launch to wind-down.
 * start_encoder reserves the ports, spawns the process, gives each pipe end to its own worker and
 * subscribes a sound sink, then hands the shared pieces to an Encoder. Pictures go from push_frame
 * through a bounded channel to the frame writer, while sound takes its own path from the bus to
 * the feeder. The callers, workers and mixer meet only in shared objects: the locked state, the
 * connected and paused flags, the drop counters and the child slot. Stopping clears connected,
 * removes the sink and closes the frame channel before a watchdog waits for the process.
 */
#include "stream/encoder.h"

#include <fcntl.h>

#include <system_error>

#include "audio/audio.h"
#include "stream/encoder_command.h"
#include "stream/encoder_output.h"
#include "stream/encoder_workers.h"
#include "stream/loopback.h"
#include "stream/relays.h"
#include "util/log.h"
#include "util/subprocess.h"
#include "util/time.h"

namespace vesperine {

namespace {

// Sink ids are unique in the process; the first is 1.
uint64_t next_sink_id() {
  static std::atomic<uint64_t> counter{1};
  return counter.fetch_add(1);
}

// Lets the overloads that take an Audio run the same code as those that take a SoundBus. It keeps
// only a reference and lives on the caller's stack, so start and stop may use the bus during the
// call but must not store it.
class AudioSoundBus final : public SoundBus {
 public:
  explicit AudioSoundBus(Audio& audio) : audio_(audio) {}
  void subscribe(AudioSink sink) override { audio_.subscribe(std::move(sink)); }
  void unsubscribe(uint64_t sink_id) override { audio_.unsubscribe(sink_id); }

 private:
  Audio& audio_;
};

// Our own copy of one of the child's pipe ends, so each worker owns its descriptor outright
// and no descriptor number can be reused under a worker that is still reading or writing.
UniqueFd take_pipe_end(int fd) {
  // A missing pipe and a failed duplication both end as a descriptor below zero, which
  // start_encoder checks for. Close-on-exec matters here: a later child that inherited the write
  // end of standard input would keep the pipe open, and FFmpeg would not see its input end.
  if (fd < 0) return UniqueFd();
  return UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
}

// "Could not start ffmpeg-path: No such file or directory" -> "No such file or directory".
std::string system_error_text(const std::string& spawn_error, const std::string& program) {
  const std::string prefix = "Could not start " + program + ": ";
  if (spawn_error.rfind(prefix, 0) == 0) return spawn_error.substr(prefix.size());
  return spawn_error;
}

}  // namespace

// Carries what start_encoder has built into the constructor, which moves the members out. By then
// the workers are already running and hold their own references to the shared objects.
struct Encoder::Parts {
  std::string label;
  std::vector<std::string> dest_names;
  std::optional<std::string> record_path;
  std::array<uint32_t, 2> canvas{};
  uint64_t sink_id = 0;
  std::shared_ptr<SharedEncoderState> state;
  std::shared_ptr<std::atomic<bool>> connected;
  std::shared_ptr<std::atomic<bool>> paused;
  std::shared_ptr<std::atomic<uint64_t>> dropped_sound;
  std::shared_ptr<EncoderChildSlot> child;
  std::shared_ptr<WorkerGroup> workers;
  Sender<EncoderFrame> frames_tx;
};

// Only the dropped frame counter is created here, because push_frame is what adds to it. The other
// shared objects must exist before the workers and the sink that use them.
Encoder::Encoder(Parts parts)
    : label(std::move(parts.label)),
      dest_names(std::move(parts.dest_names)),
      record_path(std::move(parts.record_path)),
      canvas(parts.canvas),
      sink_id(parts.sink_id),
      state(std::move(parts.state)),
      connected(std::move(parts.connected)),
      paused(std::move(parts.paused)),
      dropped_frames(std::make_shared<std::atomic<uint64_t>>(0)),
      dropped_sound(std::move(parts.dropped_sound)),
      child_(std::move(parts.child)),
      workers_(std::move(parts.workers)),
      frames_tx_(std::move(parts.frames_tx)) {}

Encoder::~Encoder() {
  // Normally stopped already. If not, wind down what needs no mixer: the frame writer ends,
  // FFmpeg's picture input closes, the sound feeder sees `connected` cleared, and the watchdog
  // reaps the process.
  if (!stop_requested_.load()) {
    connected->store(false);
    {
      std::lock_guard lock(frames_tx_mutex_);
      frames_tx_.reset();
    }
    stop_requested_.store(true);
    try {
      // The watchdog captures shared pointers and not the encoder itself, so it can keep running
      // after this destructor has returned.
      start_worker(workers_, [child = child_, state = state] {
        encoder_watchdog_thread(child, state);
      });
    } catch (const std::system_error&) {
      std::lock_guard lock(child_->mutex);
      child_->child.reset();  // kills and waits
    }
  }
}

void Encoder::push_frame(const EncoderFrame& frame, uint32_t width, uint32_t height) {
  if (!connected->load() || paused->load()) return;
  // Widening the first factor makes the whole product size_t arithmetic. A 1280x720 canvas gives
  // 1280 x 720 x 4 = 3,686,400 bytes.
  const size_t expected = size_t{canvas[0]} * canvas[1] * 4;
  if (!frame || width != canvas[0] || height != canvas[1] || frame->size() != expected) {
    // A frame of another size would shift every following frame in FFmpeg's raw input.
    if (!warned_wrong_size_.exchange(true)) {
      log_warn("stream", "refused a {}x{} frame ({} bytes) for a {}x{} encoder", width, height,
               frame ? frame->size() : 0, canvas[0], canvas[1]);
    }
    return;
  }
  const double now = now_s();
  std::lock_guard tx_lock(frames_tx_mutex_);
  // stop may have closed the channel since the check of connected above, so the sender is tested
  // again under its lock. Holding that lock through the sends keeps stop from destroying the
  // sender in the middle of one.
  if (!frames_tx_) return;
  std::lock_guard pacing_lock(pacing_mutex_);
  uint64_t dropped = 0;
  pacing_offer(
      pacing_, now, [&] { return frames_tx_->try_send(frame) == SendResult::Sent; }, &dropped);
  if (dropped > 0) dropped_frames->fetch_add(dropped);
}

void Encoder::set_paused(bool pause) {
  const double now = now_s();
  bool changed = false;
  {
    // The clock and its pause flag change together, so push_frame never sees one without the
    // other. The shared flag (read by the mixer and the UI) is set first on pausing and
    // cleared last on resuming.
    std::lock_guard lock(pacing_mutex_);
    if (pause) paused->store(true);
    changed = pacing_set_paused(pacing_, pause, now);
    if (!pause) paused->store(false);
  }
  // Without a change the state stays untouched, so a repeated pause does not move paused_since
  // forward and lose the time already paused.
  if (!changed) return;
  state->edit([&](EncoderState& s) {
    if (pause) {
      s.paused_since = now;
    } else if (s.paused_since) {
      // A pause from 100 s to 130 s adds 30; a second from 200 s to 210 s brings the total to 40.
      s.paused_total += now - *s.paused_since;
      s.paused_since.reset();
    }
  });
}

void Encoder::stop(Audio& audio) {
  AudioSoundBus bus(audio);
  stop(bus);
}

// Apart from the watchdog, each step can be repeated without harm, so a second call is allowed. It
// returns without waiting for FFmpeg; wait_finished does that.
void Encoder::stop(SoundBus& bus) {
  state->edit([](EncoderState& s) {
    // Only a running encoder becomes Stopping, so a Failed status and its reason survive a later
    // stop.
    if (s.status.is_running()) s.status = {EncoderStatus::Kind::Stopping, {}};
  });
  // Cleared first, so that push_frame turns new pictures away before the sink and the channel are
  // taken down.
  connected->store(false);
  bus.unsubscribe(sink_id);
  {
    std::lock_guard lock(frames_tx_mutex_);
    frames_tx_.reset();
  }
  if (stop_requested_.exchange(true)) return;  // one watchdog is enough
  try {
    start_worker(workers_, [child = child_, state = state] {
      encoder_watchdog_thread(child, state);
    });
  } catch (const std::system_error&) {
    {
      std::lock_guard lock(child_->mutex);
      child_->child.reset();  // kills and waits
    }
    state->edit([](EncoderState& s) {
      // The status is tested again because a failure recorded in the meantime must not be
      // overwritten with Stopped.
      if (s.status.kind == EncoderStatus::Kind::Stopping) s.status = {EncoderStatus::Kind::Stopped, {}};
    });
  }
}

bool Encoder::is_running() const {
  // Reads the status under the lock through edit, which avoids copying the log and the lists as
  // clone would on a call made by the compositor thread.
  return state->edit([](EncoderState& s) { return s.status.is_running(); });
}

bool Encoder::wait_finished(double timeout_s) const { return workers_->wait_idle(timeout_s); }

std::optional<int> Encoder::child_pid() const {
  std::lock_guard lock(child_->mutex);
  // The slot is empty once the process has been released. The lock keeps the child from going away
  // between this test and the pid call.
  if (!child_->child) return std::nullopt;
  return child_->child->pid();
}

Result<std::shared_ptr<Encoder>> start_encoder(EncoderJob job, Audio& audio) {
  AudioSoundBus bus(audio);
  return start_encoder(std::move(job), bus);
}

Result<std::shared_ptr<Encoder>> start_encoder(EncoderJob job, SoundBus& bus) {
  auto port = reserve_loopback_port();
  if (!port) return Error{port.error()};

  // The live stream's relays listen before FFmpeg starts, so its output finds them at once.
  UniqueFd relay_listener;
  // Set only for a job with relay outputs. It later decides both where FFmpeg sends its output and
  // whether a relay thread is started.
  std::optional<uint16_t> relay_port;
  if (!job.relay_outputs.empty()) {
    auto listener = listen_loopback();
    if (!listener) return Error{listener.error()};
    relay_listener = UniqueFd(listener->fd);
    relay_port = listener->port;
  }

  SpawnOptions spawn;
  spawn.argv.push_back(job.ffmpeg_path);
  for (auto& arg : encoder_arguments(job, *port, relay_port)) spawn.argv.push_back(std::move(arg));
  spawn.pipe_stdin = spawn.pipe_stdout = spawn.pipe_stderr = true;
  auto process = Subprocess::spawn(spawn);
  if (!process) {
    return Error{"Could not start FFmpeg: " + system_error_text(process.error(), job.ffmpeg_path)};
  }
  std::unique_ptr<Subprocess> child = std::move(process).value();

  UniqueFd stdin_fd = take_pipe_end(child->stdin_fd());
  UniqueFd stdout_fd = take_pipe_end(child->stdout_fd());
  UniqueFd stderr_fd = take_pipe_end(child->stderr_fd());
  // The originals must go once the copies exist: a second open write end of standard input would
  // keep FFmpeg waiting for frames after the frame writer has closed its own.
  child->close_stdin();
  child->close_stdout();
  child->close_stderr();
  const char* missing = stdin_fd.get() < 0    ? "no stdin"
                        : stdout_fd.get() < 0 ? "no stdout"
                        : stderr_fd.get() < 0 ? "no stderr"
                                              : nullptr;
  if (missing) return Error{missing};  // `child` is killed and reaped as it goes

  const uint64_t sink_id = next_sink_id();
  EncoderState initial;
  initial.started_at = now_s();
  initial.awaits_destination = !job.relay_outputs.empty();
  // Two live destinations start as {0, 0}; a job without relays gets an empty list, even if it
  // names destinations.
  initial.behind_s.assign(job.relay_outputs.empty() ? 0 : job.dest_names.size(), 0.0f);
  auto state = std::make_shared<SharedEncoderState>(std::move(initial));
  // Starts false, so push_frame ignores pictures until the sound connection is up.
  auto connected = std::make_shared<std::atomic<bool>>(false);
  auto paused = std::make_shared<std::atomic<bool>>(false);
  auto dropped_sound = std::make_shared<std::atomic<uint64_t>>(0);
  // A full channel of 45 different 1280x720 pictures keeps about 166 MB alive, so raising the
  // capacity costs memory as well as delay.
  auto [frames_tx, frames_rx] = bounded_channel<EncoderFrame>(kFrameChannelCapacity);
  auto [sound_tx, sound_rx] = bounded_channel<AudioBlock>(kAudioSinkCapacity);
  auto slot = std::make_shared<EncoderChildSlot>();
  slot->child = std::move(child);
  auto workers = std::make_shared<WorkerGroup>();

  AudioSink sink;
  sink.tx = std::move(sound_tx);
  sink.connected = connected;
  sink.paused = paused;
  sink.dropped = dropped_sound;
  sink.id = sink_id;
  // From here on the bus holds a sink, so any later failure has to unsubscribe it before
  // returning.
  bus.subscribe(std::move(sink));

  try {
    // Receivers and descriptors are moved into the workers, so each is closed when its worker lets
    // go of it. The lambdas are mutable because they move these captures on.
    start_worker(workers, [port = *port, connected, state, rx = std::move(sound_rx)]() mutable {
      encoder_sound_feeder_thread(port, connected, state, std::move(rx));
    });
    start_worker(workers, [rx = std::move(frames_rx), fd = std::move(stdin_fd)]() mutable {
      encoder_frame_writer_thread(std::move(rx), std::move(fd));
    });
    start_worker(workers, [state, fd = std::move(stdout_fd)]() mutable {
      encoder_progress_thread(state, std::move(fd));
    });
    start_worker(workers, [secrets = job.secrets, state, slot,
                           fd = std::move(stderr_fd)]() mutable {
      encoder_log_thread(std::move(secrets), state, slot, std::move(fd));
    });
    if (relay_port) {
      // These are copies because the job is still needed: its names move into the parts below, and
      // its secrets mask the label.
      RelayJob relays{job.ffmpeg_path, job.dest_names, job.relay_outputs, job.secrets,
                      job.bitrate_kbps};
      start_worker(workers, [relays = std::move(relays), fd = std::move(relay_listener),
                             state]() mutable {
        encoder_relay_thread(std::move(relays), std::move(fd), state);
      });
    }
  } catch (const std::system_error& error) {
    // Workers already running end by themselves once FFmpeg is gone and the sink removed.
    state->edit([](EncoderState& s) { s.status = EncoderStatus::failed("The encoder could not start"); });
    connected->store(false);
    bus.unsubscribe(sink_id);
    {
      std::lock_guard lock(slot->mutex);
      slot->child.reset();  // kills and waits
    }
    return Error{fmt::format("Could not start the encoder: {}", error.what())};
  }

  Encoder::Parts parts;
  // Masked before construction, since the label is constant afterwards and open to any reader.
  parts.label = mask_secrets(job.label, job.secrets);
  parts.dest_names = std::move(job.dest_names);
  parts.record_path = std::move(job.record_path);
  parts.canvas = job.canvas;
  parts.sink_id = sink_id;
  parts.state = std::move(state);
  parts.connected = std::move(connected);
  parts.paused = std::move(paused);
  parts.dropped_sound = std::move(dropped_sound);
  parts.child = std::move(slot);
  parts.workers = std::move(workers);
  parts.frames_tx = std::move(frames_tx);
  return std::make_shared<Encoder>(std::move(parts));
}

}  // namespace vesperine
