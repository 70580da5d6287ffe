// The encoder's worker threads and what they share. Internal to src/stream.
//
// Threads (each detached, counted in a WorkerGroup so tests and the exit can wait for them):
// - encoder_sound_feeder_thread "enc-sound": connects to FFmpeg's sound port (320 tries, 50 ms
//   apart), sets `connected`, then writes every AudioBlock; ends when the sink's channel closes,
//   a write fails, or the encoder was stopped.
// - encoder_frame_writer_thread "enc-frames": writes every frame to FFmpeg's standard input;
//   ends when the frame sender is dropped (stop) or the pipe breaks, closing standard input.
// - encoder_progress_thread "enc-progress": "-progress" lines from standard output.
// - encoder_log_thread "enc-log": standard error, masked, into the log; at its end decides
//   Stopped or Failed from the exit status.
// - encoder_relay_thread "enc-relay" (live stream only, relays.h): the encoder's stream to one
//   relay FFmpeg per destination.
// - encoder_watchdog_thread "enc-watchdog" (after stop): reaps FFmpeg, killing it after 10 s.
// Locks: each thread takes the state lock or the child slot's lock alone, for one step.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio/audio.h"
#include "stream/encoder.h"
#include "util/channel.h"
#include "util/subprocess.h"

namespace vesperine {

// The FFmpeg process, shared by the log reader (did it end cleanly?) and the stop watchdog.
struct EncoderChildSlot {
  std::mutex mutex;
  std::unique_ptr<Subprocess> child;  // guarded by mutex; null once reaped by the watchdog
};

// Counts an encoder's running worker threads.
struct WorkerGroup {
  std::mutex mutex;
  std::condition_variable idle;
  int running = 0;  // guarded by mutex

  void enter();
  void leave();
  bool wait_idle(double timeout_s);
};

// An owned file descriptor, closed when dropped.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset();

 private:
  int fd_ = -1;
};

// Runs `body` on a new detached thread counted in `group`. Throws std::system_error when the
// system refuses the thread (nothing is then counted, and `body` is destroyed unrun).
template <class Body>
void start_worker(const std::shared_ptr<WorkerGroup>& group, Body body) {
  group->enter();
  try {
    std::thread([group, body = std::move(body)]() mutable {
      body();
      group->leave();
    }).detach();
  } catch (...) {
    group->leave();
    throw;
  }
}

void encoder_sound_feeder_thread(uint16_t port, std::shared_ptr<std::atomic<bool>> connected,
                                 std::shared_ptr<SharedEncoderState> state,
                                 Receiver<AudioBlock> sound_rx);
void encoder_frame_writer_thread(Receiver<EncoderFrame> frames_rx, UniqueFd stdin_fd);
void encoder_progress_thread(std::shared_ptr<SharedEncoderState> state, UniqueFd stdout_fd);
void encoder_log_thread(std::vector<std::string> secrets, std::shared_ptr<SharedEncoderState> state,
                        std::shared_ptr<EncoderChildSlot> child, UniqueFd stderr_fd);
void encoder_watchdog_thread(std::shared_ptr<EncoderChildSlot> child,
                             std::shared_ptr<SharedEncoderState> state);

}  // namespace vesperine
