// A new frame size drawn once off the compositor thread, by a canvas of its own on a
// "render-prep" thread: its text layouts and glyphs, plates, gradients, vignette and fitted
// pictures are then taken over by the compositor's canvas on the tick it switches to the size,
// so that tick draws as a canvas that has long been at that size (a first render at 1080p made
// them all on the tick: hundreds of milliseconds). The old size is drawn meanwhile.
//
// Threads: made and asked on the compositor thread; the drawing runs on its own thread,
// stopped and joined when the rehearsal goes. A rehearsal no longer wanted is cancelled and
// kept until its thread has ended, so the compositor never waits for a render it will not use.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "model/live_state.h"

namespace vesperine {

class Canvas;
class RenderSources;

class SizeRehearsal {
 public:
  // Draws both outputs of `live` at `t`, again while its pictures are still being fitted (at
  // most kMaxTries times, kTryPause apart).
  static constexpr int kMaxTries = 400;
  static constexpr int kTryPauseMs = 5;

  SizeRehearsal(uint32_t width, uint32_t height, LiveState live, double t, RenderSources& sources);
  ~SizeRehearsal();
  SizeRehearsal(const SizeRehearsal&) = delete;
  SizeRehearsal& operator=(const SizeRehearsal&) = delete;

  bool is_for(uint32_t width, uint32_t height) const { return width == width_ && height == height_; }
  // The canvas that drew the size, once it is done (null before, and after it was taken).
  std::unique_ptr<Canvas> take();
  // Asks the drawing to stop after the render under way; does not wait for it.
  void cancel() { stop_ = true; }
  // True once the drawing thread has nothing left to do (destroying it then does not wait).
  bool finished() const { return finished_; }

 private:
  void run(LiveState live, double t, RenderSources& sources);

  const uint32_t width_;
  const uint32_t height_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::mutex mutex_;
  std::unique_ptr<Canvas> done_;  // guarded by mutex_
  std::thread thread_;            // last: started once everything above exists
};

}  // namespace vesperine
