/*
 * Passes states from save() to one worker thread through a single slot, pending_. The mutex guards
 * that slot and two flags, and is let go during the write so save() need not wait for it. One
 * condition variable serves both the worker and wait_until_idle, hence notify_all.
 */
#include "model/settings_saver.h"

#include <utility>

#include "util/thread_name.h"

namespace vesperine {

SettingsSaver::SettingsSaver(SettingsStore& store, std::function<void()> saved_wakeup)
    : store_(store), saved_wakeup_(std::move(saved_wakeup)) {
  auto [tx, rx] = unbounded_channel<std::optional<SaveFailure>>();
  results_tx_ = std::move(tx);
  results_rx_ = std::move(rx);
  worker_ = std::thread([this] { run(); });
}

SettingsSaver::~SettingsSaver() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void SettingsSaver::save(Saved saved) {
  std::optional<Saved> dropped;  // freed after the lock is let go
  {
    std::lock_guard lock(mutex_);
    dropped = std::exchange(pending_, std::move(saved));
  }
  changed_.notify_all();
}

void SettingsSaver::wait_until_idle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !pending_ && !writing_; });
}

void SettingsSaver::run() {
  set_thread_name("settings-save");
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [&] { return pending_ || stopping_; });
    if (!pending_) return;  // stopping with nothing left to write
    Saved saved = std::move(*pending_);
    pending_.reset();
    // Set under the same lock that empties the slot, so wait_until_idle cannot mistake a save
    // about to start for idle.
    writing_ = true;
    lock.unlock();
    std::optional<SaveFailure> outcome = store_.save_state(saved);
    // Sent before writing_ clears, so the outcome is in the channel once wait_until_idle returns.
    results_tx_.send(std::move(outcome));
    if (saved_wakeup_) saved_wakeup_();
    lock.lock();
    writing_ = false;
    changed_.notify_all();
  }
}

}  // namespace vesperine
