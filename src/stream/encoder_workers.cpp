/*
 * Runs the blocking work around one FFmpeg process: feeding it sound and pictures, reading its
 * progress and errors, and seeing it end. Closing the picture input starts a normal end: FFmpeg
 * finishes, its output pipes close, the read loops return, and the log thread looks for the exit
 * status. The log thread and the watchdog share the process through EncoderChildSlot, and either
 * may be the first to find that it has ended. Several threads write the status, so each checks the
 * current one inside the same edit before changing it.
 */
#include "stream/encoder_workers.h"

#include <unistd.h>

#include <array>
#include <bit>
#include <chrono>
#include <cstring>
#include <thread>

#include "stream/encoder_output.h"
#include "stream/loopback.h"
#include "util/thread_name.h"

namespace vesperine {

namespace {

using namespace std::chrono_literals;

// 320 tries with a 50 ms pause after each make at least 16 s before the sound input is given up.
constexpr int kSoundConnectTries = 320;
constexpr auto kSoundConnectPause = 50ms;
constexpr size_t kReadBufferBytes = 8192;
// After FFmpeg's error output ends, how long the process gets to be reapable (its threads and
// memory are torn down first, which a busy machine may take a while over), and how often it is
// looked at meanwhile.
constexpr auto kExitGrace = 3s;
constexpr auto kExitPoll = 20ms;
// 100 polls, each after a 100 ms pause, give FFmpeg about 10 s to end by itself after a stop.
constexpr int kWatchdogPolls = 100;
constexpr auto kWatchdogPause = 100ms;
// How often a waiting sound feeder looks whether the encoder was stopped.
constexpr auto kSoundPoll = 100ms;

constexpr const char* kNoSoundInput = "The encoder did not open its sound input";

bool is_starting(SharedEncoderState& state) {
  return state.edit(
      [](EncoderState& s) { return s.status.kind == EncoderStatus::Kind::Starting; });
}

// Reads until end of input or an error.
template <class OnBytes>
void read_all(int fd, OnBytes&& on_bytes) {
  char buffer[kReadBufferBytes];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    // A signal that interrupts the read is not the end of the input; a result of 0 or any other
    // error is taken as the end.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    on_bytes(std::string_view(buffer, static_cast<size_t>(n)));
  }
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without this check, moving an object onto itself would close the descriptor it is meant to
  // keep.
  if (this != &other) {
    reset();
    fd_ = other.release();
  }
  return *this;
}

void UniqueFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  // Back to -1, so that a second reset or the destructor does not close a number the system may
  // have given out again.
  fd_ = -1;
}

void WorkerGroup::enter() {
  std::lock_guard lock(mutex);
  ++running;
}

void WorkerGroup::leave() {
  std::lock_guard lock(mutex);
  // Only the last worker out wakes the waiters. The count changes under the lock, so wait_idle
  // cannot miss the change between its test and its sleep.
  if (--running == 0) idle.notify_all();
}

bool WorkerGroup::wait_idle(double timeout_s) {
  std::unique_lock lock(mutex);
  // True at once when nothing runs; false when workers are still running as the time runs out.
  return idle.wait_for(lock, std::chrono::duration<double>(timeout_s),
                       [&] { return running == 0; });
}

void encoder_sound_feeder_thread(uint16_t port, std::shared_ptr<std::atomic<bool>> connected,
                                 std::shared_ptr<SharedEncoderState> state,
                                 Receiver<AudioBlock> sound_rx) {
  set_thread_name("enc-sound");
  UniqueFd socket;
  for (int attempt = 0; attempt < kSoundConnectTries; ++attempt) {
    // Looked at before each try, so a stop ends the waiting after about one pause and not after
    // all 320.
    if (!is_starting(*state)) return;
    socket = UniqueFd(connect_loopback(port));
    if (socket.get() >= 0) break;
    std::this_thread::sleep_for(kSoundConnectPause);
  }
  if (socket.get() < 0) {
    state->edit([](EncoderState& s) {
      // Tested again inside the edit, because the status may have changed since the last try and a
      // stop must not be overwritten by this failure.
      if (s.status.kind == EncoderStatus::Kind::Starting) s.status = EncoderStatus::failed(kNoSoundInput);
    });
    return;
  }
  // Has to be set before the loop below, which takes a cleared flag as a stop.
  connected->store(true);

  std::array<char, kBlockSamples * sizeof(float)> bytes;
  for (;;) {
    RecvStatus status = RecvStatus::Empty;
    auto block = sound_rx.recv_for(kSoundPoll, &status);
    if (status == RecvStatus::Closed) break;
    if (status == RecvStatus::TimedOut) {
      // Stopped while the mixer held back (no blocks come once `connected` is cleared).
      if (!connected->load()) break;
      continue;
    }
    if (!block || !*block) continue;
    const AudioBlockSamples& samples = **block;
    // The samples go out as 32-bit floats, low byte first, on either kind of machine: 1.0f has the
    // bits 0x3F800000 and is sent as 00 00 80 3F.
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(bytes.data(), samples.data(), bytes.size());
    } else {
      for (size_t i = 0; i < samples.size(); ++i) {
        const uint32_t bits = std::bit_cast<uint32_t>(samples[i]);
        for (size_t b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<char>(bits >> (8 * b));
      }
    }
    if (!send_all(socket.get(), bytes.data(), bytes.size())) break;
  }
  sound_rx.close();
}

void encoder_frame_writer_thread(Receiver<EncoderFrame> frames_rx, UniqueFd stdin_fd) {
  set_thread_name("enc-frames");
  // The loop ends when recv has nothing more to give; a null frame is passed over without ending
  // it.
  while (auto frame = frames_rx.recv()) {
    if (!*frame) continue;
    if (!write_all(stdin_fd.get(), (*frame)->data(), (*frame)->size())) break;
  }
  frames_rx.close();
  stdin_fd.reset();  // FFmpeg's picture input ends, so it finishes its outputs
}

void encoder_progress_thread(std::shared_ptr<SharedEncoderState> state, UniqueFd stdout_fd) {
  set_thread_name("enc-progress");
  std::string line;
  read_all(stdout_fd.get(), [&](std::string_view bytes) {
    // One read may hold half a line or several, so bytes gather in `line` until a line break. Text
    // without a closing line break is dropped at the end.
    for (char c : bytes) {
      if (c != '\n') {
        line += c;
        continue;
      }
      state->edit([&](EncoderState& s) { apply_progress_line(s, line); });
      line.clear();
    }
  });
}

void encoder_log_thread(std::vector<std::string> secrets, std::shared_ptr<SharedEncoderState> state,
                        std::shared_ptr<EncoderChildSlot> child, UniqueFd stderr_fd) {
  set_thread_name("enc-log");
  LogLineSplitter splitter;
  std::string last_error;
  const auto store = [&](std::string line) {
    const bool error = take_log_level(line);
    if (line.empty()) return;
    // Masked before the line reaches last_error or the log, since the failure text can quote
    // last_error. The copy into last_error must come before `masked` is moved into the log.
    std::string masked = mask_secrets(line, secrets);
    if (error) last_error = masked;
    state->edit([&](EncoderState& s) { apply_log_line(s, std::move(masked)); });
  };
  read_all(stderr_fd.get(), [&](std::string_view bytes) { splitter.feed(bytes, store); });
  // Comes before the status is settled, as the last unfinished line may be the very error the
  // failure text quotes.
  splitter.finish(store);
  stderr_fd.reset();

  // How it ended tells the operator what to do (closed from outside, or an error of its own).
  std::optional<ExitStatus> exit;
  const auto give_up_at = std::chrono::steady_clock::now() + kExitGrace;
  for (;;) {
    bool reaped_elsewhere = false;
    {
      // Held for the look only, not the sleep, so the watchdog can get at the process in between.
      // An empty slot ends the loop, as there is no process left to ask.
      std::lock_guard lock(child->mutex);
      reaped_elsewhere = !child->child;
      if (child->child) exit = child->child->try_wait();
    }
    if (exit || reaped_elsewhere || std::chrono::steady_clock::now() >= give_up_at) break;
    std::this_thread::sleep_for(kExitPoll);
  }
  const bool clean = exit && exit->success();
  state->edit([&](EncoderState& s) {
    if (!s.status.is_running()) return;
    if (clean) {
      s.status = {EncoderStatus::Kind::Stopped, {}};
    } else {
      s.status = EncoderStatus::failed(encoder_failure_text(s, exit, last_error));
    }
  });
}

void encoder_watchdog_thread(std::shared_ptr<EncoderChildSlot> child,
                             std::shared_ptr<SharedEncoderState> state) {
  set_thread_name("enc-watchdog");
  bool ended = false;
  for (int poll = 0; poll < kWatchdogPolls && !ended; ++poll) {
    std::this_thread::sleep_for(kWatchdogPause);
    std::lock_guard lock(child->mutex);
    if (!child->child || child->child->try_wait()) {
      child->child.reset();
      ended = true;
    }
  }
  if (!ended) {
    std::unique_ptr<Subprocess> process;
    {
      std::lock_guard lock(child->mutex);
      // Taken out under the lock but killed outside it, so the log thread does not have to wait
      // for the lock while the process is being ended.
      process = std::move(child->child);
    }
    if (process) process->kill_and_wait();
  }
  state->edit([](EncoderState& s) {
    // Only a leftover Stopping becomes Stopped; a failure already stored keeps its text.
    if (s.status.kind == EncoderStatus::Kind::Stopping) s.status = {EncoderStatus::Kind::Stopped, {}};
  });
}

}  // namespace vesperine
