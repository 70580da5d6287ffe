// A queue of interleaved stereo f32 samples at 48 kHz between a sound device callback and the
// mixer (the microphone ring and the room ring).
// Threads: any; every operation takes the ring's own lock for its duration only.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <span>

namespace vesperine {

class SampleRing {
 public:
  static constexpr size_t kNoTrim = static_cast<size_t>(-1);

  // Appends at the back. Then, when more than `trim_above` samples are held, drops the oldest
  // until `trim_keep` remain (the mixer bounds the delay this way).
  void push(std::span<const float> samples, size_t trim_above = kNoTrim, size_t trim_keep = 0);
  // Fills `out` from the front; places the ring cannot fill get 0. Returns how many were real.
  // Then trims as push does.
  size_t pop_into(std::span<float> out, size_t trim_above = kNoTrim, size_t trim_keep = 0);
  // Takes up to out.size() samples from the front without padding; returns how many.
  size_t take(std::span<float> out);
  size_t size() const;
  void clear();
  // When more than `above` samples are held, drops the oldest until `keep` remain.
  void trim(size_t above, size_t keep);

 private:
  mutable std::mutex mutex_;
  std::deque<float> samples_;  // guarded by mutex_

  void trim_locked(size_t above, size_t keep);
};

}  // namespace vesperine
