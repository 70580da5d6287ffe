// Waits on the sound libraries end when the work stalls, not when it is merely slow: a child that
// waits without using the processor is given up on after the stall time, one that keeps working
// is waited for until the longest wait.
#include "audio/stall_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "util/subprocess.h"

namespace vesperine {
namespace {

using Clock = std::chrono::steady_clock;

// Seconds until the watch gave up on the child, at most `limit_s`.
double seconds_until_given_up(const std::vector<std::string>& argv, StallWatch watch, double limit_s) {
  SpawnOptions options;
  options.argv = argv;
  auto child = Subprocess::spawn(options);
  EXPECT_TRUE(child) << child.error();
  if (!child) return -1;
  const auto start = Clock::now();
  double waited = 0;
  while ((waited = std::chrono::duration<double>(Clock::now() - start).count()) < limit_s) {
    if (watch.given_up(process_cpu_ticks(child.value()->pid()))) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  child.value()->kill_and_wait();
  return waited;
}

TEST(StallWatch, GivesUpOnStalledWorkSoonAndOnWorkingWorkOnlyAtTheLongestWait) {
  const double stalled = seconds_until_given_up({"sleep", "60"}, StallWatch(1.5, 8.0), 20.0);
  EXPECT_GE(stalled, 1.4);
  EXPECT_LT(stalled, 5.0);
  const double working = seconds_until_given_up({"sh", "-c", "while :; do :; done"}, StallWatch(1.5, 8.0), 20.0);
  EXPECT_GE(working, 7.9);
  EXPECT_LT(working, 12.0);
}

TEST(StallWatch, AGoneProcessHasNoProcessorTime) {
  EXPECT_FALSE(process_cpu_ticks(-1));
  EXPECT_TRUE(process_cpu_ticks(::getpid()));
  EXPECT_TRUE(own_thread_cpu_ticks(current_thread_id()));
}

}  // namespace
}  // namespace vesperine
