// When the operator's window must draw its next frame. The UI thread asks for deadlines
// ("again in 100 ms"); any thread may ask for a frame at once, which wakes the event loop.
// Threads: request_now from any thread; the rest on the UI thread.
#pragma once

#include <functional>
#include <limits>
#include <mutex>

namespace vesperine {

class RepaintScheduler {
 public:
  // `wake` interrupts the UI thread's wait (glfwPostEmptyEvent); it must be thread-safe.
  explicit RepaintScheduler(std::function<void()> wake) : wake_(std::move(wake)) {}

  void request_now();
  void request_after(double seconds, double now);
  // Seconds the UI thread may sleep from `now` (0 = draw at once; infinity = wait for input).
  double wait_time(double now) const;
  // Called when a frame starts: forgets the deadlines that are due.
  void frame_started(double now);

 private:
  std::function<void()> wake_;
  mutable std::mutex mutex_;
  // guarded by mutex_
  double deadline_ = std::numeric_limits<double>::infinity();
};

}  // namespace vesperine
