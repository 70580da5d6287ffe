// The compositor's time: a monotonic clock in nanoseconds for pacing the ticks, the process
// clock in seconds for drawing and statistics, and a sleep that a stop request cuts short.
// Tests drive the loop with a fake whose sleep only moves its own time forward.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vesperine {

class CompositorClock {
 public:
  virtual ~CompositorClock() = default;
  virtual int64_t now_ns() = 0;
  // Returns at the deadline, or earlier when the loop is asked to stop.
  virtual void sleep_until_ns(int64_t deadline_ns) = 0;
  // Seconds on the process clock (the time base of every start time in the live state).
  virtual double seconds() = 0;
};

// The real clock: steady_clock, now_s(), and a sleep that stop() wakes.
class SteadyCompositorClock final : public CompositorClock {
 public:
  int64_t now_ns() override;
  void sleep_until_ns(int64_t deadline_ns) override;
  double seconds() override;

  // Wakes a sleeping loop and makes every later sleep return at once.
  void stop();
  bool stopping() const;

 private:
  // ---- guarded by mutex_ ----
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
};

}  // namespace vesperine
