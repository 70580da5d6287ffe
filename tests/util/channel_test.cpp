#include "util/channel.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace vesperine {
namespace {

// Whether the thread is asleep (state S in /proc), as a thread waiting on a lock or a condition is.
bool thread_sleeps(pid_t tid) {
  if (tid == 0) return false;
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

TEST(Channel, BoundedRefusesWhenFullAndClosesWithLastSender) {
  auto [tx, rx] = bounded_channel<int>(2);
  EXPECT_EQ(tx.try_send(1), SendResult::Sent);
  EXPECT_EQ(tx.try_send(2), SendResult::Sent);
  EXPECT_EQ(tx.try_send(3), SendResult::Full);
  Sender<int> second = tx;
  tx.reset();
  EXPECT_FALSE(rx.senders_gone());
  second.reset();
  // Queued items are still delivered after the senders are gone, then the end.
  EXPECT_EQ(rx.recv(), 1);
  EXPECT_EQ(rx.recv(), 2);
  EXPECT_EQ(rx.recv(), std::nullopt);
  RecvStatus status;
  rx.try_recv(&status);
  EXPECT_EQ(status, RecvStatus::Closed);
}

TEST(Channel, SenderLearnsReceiverIsGoneEvenWhileBlocked) {
  auto [tx, rx] = bounded_channel<int>(1);
  ASSERT_TRUE(tx.send(1));
  std::atomic<pid_t> sender_tid{0};
  std::thread blocked([&tx, &sender_tid] {
    sender_tid = static_cast<pid_t>(::syscall(SYS_gettid));
    EXPECT_FALSE(tx.send(2));
  });
  // The receiver goes once the sender sleeps: blocked in its send, the channel being full.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!thread_sleeps(sender_tid) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(thread_sleeps(sender_tid)) << "the sender never blocked";
  rx.close();
  blocked.join();
  EXPECT_EQ(tx.try_send(3), SendResult::Closed);
  EXPECT_TRUE(tx.receiver_gone());
}

TEST(Channel, UnboundedDeliversInOrderAcrossThreads) {
  auto [tx, rx] = unbounded_channel<int>();
  std::thread producer([tx = std::move(tx)]() mutable {
    for (int i = 0; i < 10000; ++i) tx.send(i);
  });
  int expected = 0;
  while (auto v = rx.recv()) ASSERT_EQ(*v, expected++);
  producer.join();
  EXPECT_EQ(expected, 10000);
  RecvStatus status;
  EXPECT_FALSE(rx.recv_for(std::chrono::milliseconds(1), &status));
  EXPECT_EQ(status, RecvStatus::Closed);
}

}  // namespace
}  // namespace vesperine
