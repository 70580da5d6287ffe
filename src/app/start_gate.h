// Holds back work the main window's first frame does not need (looking for FFmpeg, which runs
// FFmpeg several times), so that it does not take the processor from the window while the
// window is being made. The work waits on a worker until the first frame is
// shown, or at most a few seconds, whichever comes first: a window that never shows (minimised,
// a very slow display) still gets it done.
// Threads: any.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vesperine {

class StartGate {
 public:
  static constexpr std::chrono::milliseconds kLongestHold{3000};

  explicit StartGate(std::chrono::milliseconds longest_hold = kLongestHold);
  void open();
  // Returns once open() was called or the longest hold passed since the gate was made.
  void wait();
  bool is_open();

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;  // guarded by mutex_
  const std::chrono::steady_clock::time_point deadline_;
};

}  // namespace vesperine
