// One connection to the sound server (PulseAudio, or PipeWire's PulseAudio layer): a threaded
// main loop and a context. Shared by a device layer and the streams it builds, so a stream
// keeps its connection after the layer is gone.
// Threads: the loop runs on its own thread, where the stream callbacks run with the loop lock
// held. Every other libpulse call on this connection is made inside `locked`; waits look at
// their condition under the lock and sleep between looks without it, so each wait is bounded.
#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <memory>
#include <string>

namespace vesperine {

class PulseSession {
 public:
  // The server's connection; nullptr when no server answers within `timeout_s`. Never starts
  // a server.
  static std::shared_ptr<PulseSession> connect(double timeout_s);
  ~PulseSession();
  PulseSession(const PulseSession&) = delete;
  PulseSession& operator=(const PulseSession&) = delete;

  pa_context* context() const { return context_; }

  // Runs `work` with the loop lock held.
  template <class Work>
  auto locked(Work&& work) {
    Lock lock(loop_);
    return work();
  }

  // Waits until `done` (called under the lock) holds; false when `timeout_s` passed first.
  template <class Done>
  bool wait(double timeout_s, Done&& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    while (true) {
      if (locked(done)) return true;
      if (std::chrono::steady_clock::now() > until) return false;
      pause();
    }
  }

  // Waits for an operation started under the lock to finish, then releases it; false when it
  // failed to start or did not finish in time (it is then cancelled).
  bool finish(pa_operation* operation, double timeout_s);

  // The server's text for the last failure on this connection.
  std::string last_error();

 private:
  struct Lock {
    explicit Lock(pa_threaded_mainloop* loop) : loop(loop) { pa_threaded_mainloop_lock(loop); }
    ~Lock() { pa_threaded_mainloop_unlock(loop); }
    pa_threaded_mainloop* loop;
  };

  PulseSession() = default;
  static void pause();

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool running_ = false;
};

}  // namespace vesperine
