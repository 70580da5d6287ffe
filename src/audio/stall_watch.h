// Tells a sound library that is stuck from one that is only slow: stuck work (waiting on a lock
// nobody will let go) uses no processor time at all, while slow work (a busy machine, a checked
// build) keeps using some. Waits on the sound libraries give up after a few seconds without any
// progress, or after a longest wait in any case.
// Threads: a StallWatch belongs to the one thread that waits.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>

namespace vesperine {

// Give up after this long without any processor time used...
inline constexpr double kStallSeconds = 3.0;
// ...or after this long in any case.
inline constexpr double kLongestSoundWaitSeconds = 30.0;

class StallWatch {
 public:
  StallWatch(double stall_s = kStallSeconds, double longest_s = kLongestSoundWaitSeconds);
  // `cpu_ticks`: the watched work's processor time so far (none when it cannot be read, which
  // counts as no progress). True when the wait should end.
  bool given_up(std::optional<uint64_t> cpu_ticks);

 private:
  using Clock = std::chrono::steady_clock;
  const Clock::duration stall_;
  const Clock::time_point start_;
  const Clock::time_point last_chance_;
  std::optional<uint64_t> last_ticks_;
  Clock::time_point last_progress_;
};

// Processor time (clock ticks) used so far by a process (all its threads), or by one thread of
// this process; none when it is gone.
std::optional<uint64_t> process_cpu_ticks(pid_t pid);
std::optional<uint64_t> own_thread_cpu_ticks(pid_t tid);
// The calling thread's id, for own_thread_cpu_ticks.
pid_t current_thread_id();

}  // namespace vesperine
