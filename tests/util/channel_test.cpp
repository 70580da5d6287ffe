#include "util/channel.h"

#include <gtest/gtest.h>

#include <thread>

namespace vesperine {
namespace {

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
  std::thread blocked([&tx] { EXPECT_FALSE(tx.send(2)); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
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
