// Ends child processes without making the caller wait: the kill is sent at once and the wait
// for the process's end runs on the "media-reaper" thread.
// Threads: reap() from any thread; one reaper thread per ProcessReaper, joined by its destructor
// after it has waited for every process handed to it.
#pragma once

#include <memory>
#include <thread>

#include "util/channel.h"
#include "util/subprocess.h"

namespace vesperine {

class ProcessReaper {
 public:
  ProcessReaper();
  ~ProcessReaper();
  ProcessReaper(const ProcessReaper&) = delete;
  ProcessReaper& operator=(const ProcessReaper&) = delete;

  void reap(std::unique_ptr<Subprocess> process);

 private:
  Sender<std::unique_ptr<Subprocess>> sender_;
  std::thread thread_;
};

}  // namespace vesperine
