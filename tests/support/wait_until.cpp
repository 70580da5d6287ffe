/*
 * Blocks the calling thread by the steady clock, either until a condition holds or for a given
 * number of seconds.
 */
#include "support/wait_until.h"

#include <chrono>
#include <thread>

namespace vesperine::test {

bool wait_until(const std::function<bool()>& done, double timeout_s) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
  for (;;) {
    // Tested before the deadline, so even a zero timeout checks once.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void pause_s(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

}  // namespace vesperine::test
