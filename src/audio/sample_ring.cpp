/*
 * Keeps samples in one deque, appended at the back and removed from the front, with each public
 * operation holding the mutex throughout. Counts are single samples, not frames, so callers keep
 * left and right aligned by using even numbers.
 */
#include "audio/sample_ring.h"

#include <algorithm>

namespace vesperine {

// The caller must already hold mutex_, which cannot be locked twice. With 10 samples, above 8 and
// keep 4, the oldest 6 go. The second test stops the subtraction from wrapping when keep exceeds
// the size.
void SampleRing::trim_locked(size_t above, size_t keep) {
  if (samples_.size() > above && samples_.size() > keep) {
    samples_.erase(samples_.begin(),
                   samples_.begin() + static_cast<std::ptrdiff_t>(samples_.size() - keep));
  }
}

void SampleRing::push(std::span<const float> samples, size_t trim_above, size_t trim_keep) {
  std::lock_guard lock(mutex_);
  samples_.insert(samples_.end(), samples.begin(), samples.end());
  trim_locked(trim_above, trim_keep);
}

size_t SampleRing::pop_into(std::span<float> out, size_t trim_above, size_t trim_keep) {
  std::lock_guard lock(mutex_);
  const size_t n = std::min(out.size(), samples_.size());
  std::copy_n(samples_.begin(), n, out.begin());
  samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(n));
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(n), out.end(), 0.0f);
  trim_locked(trim_above, trim_keep);
  return n;
}

size_t SampleRing::take(std::span<float> out) {
  std::lock_guard lock(mutex_);
  const size_t n = std::min(out.size(), samples_.size());
  std::copy_n(samples_.begin(), n, out.begin());
  samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(n));
  return n;
}

// Other threads may change the count as soon as this returns.
size_t SampleRing::size() const {
  std::lock_guard lock(mutex_);
  return samples_.size();
}

void SampleRing::clear() {
  std::lock_guard lock(mutex_);
  samples_.clear();
}

void SampleRing::trim(size_t above, size_t keep) {
  std::lock_guard lock(mutex_);
  trim_locked(above, keep);
}

}  // namespace vesperine
