// When the operator's window must draw its next frame. The UI thread asks for deadlines
// ("again in 100 ms"); any thread may ask for a frame at once, which wakes the event loop.
// A value shown that changes without anyone asking for a frame (the sound meters) is watched
// instead: looked at on its own timing, with a frame only when it changed.
// Threads: request_now from any thread; the rest on the UI thread.
#pragma once

#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <string>

namespace vesperine {

class RepaintScheduler {
 public:
  // `wake` interrupts the UI thread's wait (glfwPostEmptyEvent); it must be thread-safe.
  explicit RepaintScheduler(std::function<void()> wake) : wake_(std::move(wake)) {}

  void request_now();
  void request_after(double seconds, double now);
  // `changed` is asked `seconds` from `now`, and again every `seconds` while it answers false;
  // when it answers true a frame is due (and the watch ends: the frame sets it again). One
  // watch per name: a newer one replaces it. UI thread only.
  void watch(const std::string& name, double seconds, double now, std::function<bool()> changed);
  // Seconds the UI thread may sleep from `now` (0 = draw at once; infinity = wait for input),
  // until a frame or a watch is due.
  double wait_time(double now) const;
  // Whether a frame is due at `now`: one was asked for, or a watch due now saw a change (the
  // watches due that saw none wait another period).
  bool frame_due(double now);
  // Called when a frame starts: forgets the deadlines that are due.
  void frame_started(double now);

 private:
  struct Watch {
    double period = 0;
    double next = 0;
    std::function<bool()> changed;
  };
  std::function<void()> wake_;
  mutable std::mutex mutex_;
  // guarded by mutex_
  double deadline_ = std::numeric_limits<double>::infinity();
  // UI thread only
  std::map<std::string, Watch> watches_;
};

}  // namespace vesperine
