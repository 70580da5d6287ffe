// Work held back until the first frame is shown, or at most for a while.
#include "app/start_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace vesperine::test {
namespace {

using namespace std::chrono_literals;

// The waiter notes whether the gate had been opened when it went on; a waiter that went on
// early shows it however slowly it ran. (That a closed gate holds its waiters for their whole
// time is the next test's.)
TEST(StartGate, AWaiterGoesOnWhenTheGateOpensAndNotBefore) {
  StartGate gate(std::chrono::hours(1));
  std::atomic<bool> opened{false};
  std::promise<void> waiting;
  auto waiter = std::async(std::launch::async, [&] {
    waiting.set_value();
    gate.wait();
    return opened.load();
  });
  waiting.get_future().wait();
  EXPECT_FALSE(gate.is_open());
  opened = true;
  gate.open();
  ASSERT_EQ(waiter.wait_for(60s), std::future_status::ready) << "the waiter was not let go";
  EXPECT_TRUE(waiter.get()) << "the waiter went on before the gate was opened";
  EXPECT_TRUE(gate.is_open());
  gate.wait();  // an open gate holds nobody
}

// However slow the machine, a waiter never goes on before the longest hold has passed.
TEST(StartGate, AGateNeverOpenedLetsWaitersGoAfterItsLongestHold) {
  const auto made = std::chrono::steady_clock::now();
  StartGate gate(200ms);
  auto waiter = std::async(std::launch::async, [&] {
    gate.wait();
    return std::chrono::steady_clock::now();
  });
  ASSERT_EQ(waiter.wait_for(60s), std::future_status::ready) << "the waiter was never let go";
  EXPECT_GE(waiter.get() - made, 200ms);
  EXPECT_TRUE(gate.is_open());
}

}  // namespace
}  // namespace vesperine::test
