/*
 * Frame requests fold into one earliest deadline under a mutex, while watches keep their own
 * times. A due deadline stays due through frame_due until frame_started clears it.
 */
#include "app/repaint_scheduler.h"

#include <algorithm>
#include <cmath>

namespace vesperine {

void RepaintScheduler::request_now() {
  {
    std::lock_guard lock(mutex_);
    // Earlier than any clock reading, so a later request_after cannot postpone it.
    deadline_ = -std::numeric_limits<double>::infinity();
  }
  // Called with the lock released, so the wake function may use the scheduler without deadlock.
  if (wake_) wake_();
}

void RepaintScheduler::request_after(double seconds, double now) {
  if (!std::isfinite(seconds) || !std::isfinite(now)) return;
  std::lock_guard lock(mutex_);
  deadline_ = std::min(deadline_, now + std::max(0.0, seconds));
}

void RepaintScheduler::watch(const std::string& name, double seconds, double now, std::function<bool()> changed) {
  if (!std::isfinite(seconds) || !std::isfinite(now) || !changed) return;
  seconds = std::max(0.001, seconds);  // a period of 0 would keep the loop awake
  watches_[name] = Watch{seconds, now + seconds, std::move(changed)};
}

double RepaintScheduler::wait_time(double now) const {
  double next = std::numeric_limits<double>::infinity();
  for (const auto& entry : watches_) next = std::min(next, entry.second.next);
  {
    std::lock_guard lock(mutex_);
    next = std::min(next, deadline_);
  }
  if (next == std::numeric_limits<double>::infinity()) return next;
  return std::max(0.0, next - now);
}

bool RepaintScheduler::frame_due(double now) {
  {
    std::lock_guard lock(mutex_);
    if (deadline_ <= now) return true;
  }
  for (auto it = watches_.begin(); it != watches_.end();) {
    Watch& w = it->second;
    // With period 0.1 and next 2.0, an unchanged look at 2.03 moves next to 2.1; one at 2.5 moves
    // it to 2.5, skipping the missed turns.
    if (w.next > now) {
      ++it;
    } else if (w.changed()) {
      watches_.erase(it);
      // Watches further on are not asked in this call; they stay due for the next one.
      return true;
    } else {
      // Keeps its own pace however late the loop looked.
      w.next = std::max(w.next + w.period, now);
      ++it;
    }
  }
  return false;
}

void RepaintScheduler::frame_started(double now) {
  std::lock_guard lock(mutex_);
  if (deadline_ <= now) deadline_ = std::numeric_limits<double>::infinity();
}

}  // namespace vesperine
