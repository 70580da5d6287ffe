// The encoder's picture clock: exactly 30 frames per second of unpaused wall-clock time since
// the first offered frame, whatever rate the compositor manages. A late tick repeats the newest
// picture; more than kMaxOwedFrames owed frames are given up and counted as dropped.
//
// Threads: a Pacing lives behind the encoder's pacing lock (compositor thread and UI thread).
// The pause bookkeeping is kept here, under the same lock as the clock, so that a resume can
// never be seen with the pause flag cleared but the paused time not yet added (which would send
// a burst of repeated frames).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace vesperine {

inline constexpr double kEncoderFrameRate = 30.0;
// Owed frames beyond this (10 s) are skipped and counted in dropped_frames.
inline constexpr uint64_t kMaxOwedFrames = 300;

struct Pacing {
  bool started = false;  // false until the first frame is offered
  double start = 0.0;    // process time of the first offered frame
  uint64_t sent = 0;     // frames counted as sent, skipped ones included

  bool paused = false;
  std::optional<double> paused_since;
  double paused_total = 0.0;          // finished pauses since the encoder started
  double paused_before_start = 0.0;   // the part of paused_total from before the first frame
};

// Pauses or resumes the clock at `now`. Returns false when it was already in that state.
bool pacing_set_paused(Pacing& pacing, bool paused, double now);

// Frames due at `now` that have not been counted yet (0 while paused). Starts the clock on the
// first call and moves any excess beyond kMaxOwedFrames into `sent` and `*dropped`.
uint64_t pacing_frames_due(Pacing& pacing, double now, uint64_t* dropped);

// One hand-over: sends up to the due count with `try_send`, stopping at the first refusal
// (refused frames stay owed). Returns the number sent; adds skipped frames to `*dropped`.
uint64_t pacing_offer(Pacing& pacing, double now, const std::function<bool()>& try_send,
                      uint64_t* dropped);

}  // namespace vesperine
