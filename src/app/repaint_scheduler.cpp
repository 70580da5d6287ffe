#include "app/repaint_scheduler.h"

#include <algorithm>
#include <cmath>

namespace vesperine {

void RepaintScheduler::request_now() {
  {
    std::lock_guard lock(mutex_);
    deadline_ = -std::numeric_limits<double>::infinity();
  }
  if (wake_) wake_();
}

void RepaintScheduler::request_after(double seconds, double now) {
  if (!std::isfinite(seconds) || !std::isfinite(now)) return;
  std::lock_guard lock(mutex_);
  deadline_ = std::min(deadline_, now + std::max(0.0, seconds));
}

double RepaintScheduler::wait_time(double now) const {
  std::lock_guard lock(mutex_);
  if (deadline_ == std::numeric_limits<double>::infinity()) return deadline_;
  return std::max(0.0, deadline_ - now);
}

void RepaintScheduler::frame_started(double now) {
  std::lock_guard lock(mutex_);
  if (deadline_ <= now) deadline_ = std::numeric_limits<double>::infinity();
}

}  // namespace vesperine
