/*
 * The handler only sets an atomic flag, which the event loop polls; nothing here resets it.
 */
#include <signal.h>

#include <atomic>

#include "app/stop_signal.h"

namespace vesperine {

namespace {

std::atomic<bool> stop_requested{false};

void on_stop_signal(int) { stop_requested.store(true); }

}  // namespace

void install_stop_signal_handlers() {
  // Zeroed flags leave out SA_RESTART, so a signal can interrupt a blocking call.
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

bool stop_signal_received() { return stop_requested.load(); }

}  // namespace vesperine
