// Work held back until the first frame is shown, or at most for a while.
#include "app/start_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vesperine::test {
namespace {

using namespace std::chrono_literals;

TEST(StartGate, AWaiterGoesOnWhenTheGateOpensAndNotBefore) {
  StartGate gate(std::chrono::hours(1));
  std::atomic<bool> passed{false};
  std::thread waiter([&] {
    gate.wait();
    passed = true;
  });
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(passed);
  EXPECT_FALSE(gate.is_open());
  gate.open();
  waiter.join();
  EXPECT_TRUE(passed);
  EXPECT_TRUE(gate.is_open());
  gate.wait();  // an open gate holds nobody
}

TEST(StartGate, AGateNeverOpenedLetsWaitersGoAfterItsLongestHold) {
  const auto made = std::chrono::steady_clock::now();
  StartGate gate(200ms);
  EXPECT_FALSE(gate.is_open());
  gate.wait();
  EXPECT_GE(std::chrono::steady_clock::now() - made, 200ms);
  EXPECT_TRUE(gate.is_open());
}

}  // namespace
}  // namespace vesperine::test
