#include "media/process_reaper.h"

#include <signal.h>

#include "util/thread_name.h"

namespace vesperine {

namespace {

void reaper_thread(Receiver<std::unique_ptr<Subprocess>> receiver) {
  set_thread_name("media-reaper");
  while (auto process = receiver.recv()) (*process)->kill_and_wait();
}

}  // namespace

ProcessReaper::ProcessReaper() {
  auto [sender, receiver] = unbounded_channel<std::unique_ptr<Subprocess>>();
  sender_ = std::move(sender);
  thread_ = std::thread(reaper_thread, std::move(receiver));
}

ProcessReaper::~ProcessReaper() {
  sender_.reset();
  if (thread_.joinable()) thread_.join();
}

void ProcessReaper::reap(std::unique_ptr<Subprocess> process) {
  if (!process) return;
  process->send_signal(SIGKILL);
  // Should the reaper be gone, the refused process is destroyed here, which waits for it; it
  // was killed above, so that wait is short.
  sender_.send(std::move(process));
}

}  // namespace vesperine
