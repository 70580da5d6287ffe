/*
 * Supplies real time to the compositor loop: its sleep waits on a condition variable for a
 * steady_clock deadline or the stop flag, whichever comes first.
 */
#include "engine/compositor_clock.h"

#include <chrono>

#include "util/time.h"

namespace vesperine {

int64_t SteadyCompositorClock::now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SteadyCompositorClock::sleep_until_ns(int64_t deadline_ns) {
  const std::chrono::steady_clock::time_point deadline{std::chrono::nanoseconds(deadline_ns)};
  std::unique_lock lock(mutex_);
  wake_.wait_until(lock, deadline, [this] { return stopping_; });
}

double SteadyCompositorClock::seconds() { return now_s(); }

void SteadyCompositorClock::stop() {
  {
    // Setting the flag under the mutex keeps stop() from slipping in between a sleeper's check and
    // its wait.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
}

bool SteadyCompositorClock::stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

}  // namespace vesperine
