/*
 * A one-way gate: waiters sleep until it is opened or its deadline, fixed at construction, passes.
 */
#include "app/start_gate.h"

namespace vesperine {

StartGate::StartGate(std::chrono::milliseconds longest_hold)
    : deadline_(std::chrono::steady_clock::now() + longest_hold) {}

void StartGate::open() {
  {
    std::lock_guard lock(mutex_);
    open_ = true;
  }
  opened_.notify_all();
}

void StartGate::wait() {
  std::unique_lock lock(mutex_);
  // The predicate covers an open() that came before the wait, and spurious wake-ups.
  opened_.wait_until(lock, deadline_, [this] { return open_; });
}

bool StartGate::is_open() {
  std::lock_guard lock(mutex_);
  return open_ || std::chrono::steady_clock::now() >= deadline_;
}

}  // namespace vesperine
