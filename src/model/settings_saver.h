// Saving without holding up the operator's window: the UI thread hands over a copy of what to
// save and goes on; one worker thread ("settings-save") encodes it, writes the file, flushes it
// to disk and renames it into place. Each finished save reports its outcome through results().
//
// Threads: save(), wait_until_idle() and results() on the UI thread; the store is used only by
// the worker from construction on.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "model/save_failure.h"
#include "model/saved.h"
#include "model/store.h"
#include "util/channel.h"

namespace vesperine {

class SettingsSaver {
 public:
  // `saved_wakeup` runs on the worker after each save (e.g. to repaint, so a failure is shown).
  explicit SettingsSaver(SettingsStore& store, std::function<void()> saved_wakeup = {});
  // Finishes every save already handed over, then stops the worker.
  ~SettingsSaver();
  SettingsSaver(const SettingsSaver&) = delete;
  SettingsSaver& operator=(const SettingsSaver&) = delete;

  // Never waits for the disk. A save handed over earlier and not begun yet is dropped: only the
  // newest state needs writing.
  void save(Saved saved);
  // Waits until every save handed over is written (or has failed).
  void wait_until_idle();
  // One outcome per finished save, oldest first: none when it worked.
  Receiver<std::optional<SaveFailure>>& results() { return results_rx_; }

 private:
  void run();

  SettingsStore& store_;
  std::function<void()> saved_wakeup_;
  Sender<std::optional<SaveFailure>> results_tx_;
  Receiver<std::optional<SaveFailure>> results_rx_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Saved> pending_;  // guarded by mutex_
  bool writing_ = false;          // guarded by mutex_
  bool stopping_ = false;         // guarded by mutex_
  std::thread worker_;            // last: starts once everything above exists
};

}  // namespace vesperine
