#include "stream/pacing.h"

#include <gtest/gtest.h>

namespace vesperine {
namespace {

// A frame channel stand-in: accepts while it has room.
struct FakeChannel {
  uint64_t room = UINT64_MAX;
  uint64_t received = 0;
  bool try_send() {
    if (room == 0) return false;
    --room;
    ++received;
    return true;
  }
};

uint64_t offer(Pacing& pacing, FakeChannel& channel, double now, uint64_t* dropped) {
  return pacing_offer(pacing, now, [&] { return channel.try_send(); }, dropped);
}

TEST(Pacing, ThirtyFramesASecondOfWallClock) {
  Pacing pacing;
  FakeChannel channel;
  uint64_t dropped = 0;
  EXPECT_EQ(offer(pacing, channel, 100.0, &dropped), 1u);  // the first offer sends one
  EXPECT_EQ(offer(pacing, channel, 100.0, &dropped), 0u);
  EXPECT_EQ(offer(pacing, channel, 100.02, &dropped), 0u);
  EXPECT_EQ(offer(pacing, channel, 100.034, &dropped), 1u);
  // A late compositor repeats the newest frame: 31 frames in total after 1.0 s.
  EXPECT_EQ(offer(pacing, channel, 101.0, &dropped), 29u);
  EXPECT_EQ(channel.received, 31u);
  EXPECT_EQ(dropped, 0u);
}

TEST(Pacing, StalledConsumerOwesAtMostThreeHundredFrames) {
  Pacing pacing;
  FakeChannel channel;
  uint64_t dropped = 0;
  offer(pacing, channel, 0.0, &dropped);
  channel.room = 0;  // FFmpeg stops reading
  for (int tick = 1; tick <= 600; ++tick) offer(pacing, channel, tick / 30.0, &dropped);
  // 20 s: 601 due, 1 sent, 300 owed, the rest given up.
  EXPECT_EQ(channel.received, 1u);
  EXPECT_EQ(dropped, 300u);
  offer(pacing, channel, 601 / 30.0 + 0.001, &dropped);
  EXPECT_EQ(dropped, 301u);  // one more per 1/30 s
  // Reading again: the owed frames go out as the channel makes room.
  channel.room = 45;
  EXPECT_EQ(offer(pacing, channel, 601 / 30.0 + 0.002, &dropped), 45u);
  channel.room = UINT64_MAX;
  EXPECT_EQ(offer(pacing, channel, 601 / 30.0 + 0.003, &dropped), 255u);
  EXPECT_EQ(pacing.sent, 602u);
}

TEST(Pacing, APauseIsLeftOutOfTheClock) {
  Pacing pacing;
  FakeChannel channel;
  uint64_t dropped = 0;
  offer(pacing, channel, 10.0, &dropped);
  offer(pacing, channel, 11.0, &dropped);  // 31 sent
  EXPECT_TRUE(pacing_set_paused(pacing, true, 11.0));
  EXPECT_FALSE(pacing_set_paused(pacing, true, 12.0));  // already paused: no change of times
  EXPECT_EQ(offer(pacing, channel, 13.0, &dropped), 0u);  // nothing while paused
  EXPECT_TRUE(pacing_set_paused(pacing, false, 16.0));
  EXPECT_DOUBLE_EQ(pacing.paused_total, 5.0);
  // Resuming continues from where the pause began, not 150 frames further.
  EXPECT_EQ(offer(pacing, channel, 16.0, &dropped), 0u);
  EXPECT_EQ(offer(pacing, channel, 16.034, &dropped), 1u);
  EXPECT_EQ(channel.received, 32u);
  EXPECT_EQ(dropped, 0u);
}

TEST(Pacing, APauseBeforeTheFirstFrameDoesNotFreezeThePicture) {
  Pacing pacing;
  FakeChannel channel;
  uint64_t dropped = 0;
  pacing_set_paused(pacing, true, 0.0);
  EXPECT_EQ(offer(pacing, channel, 1.0, &dropped), 0u);
  pacing_set_paused(pacing, false, 4.0);
  EXPECT_EQ(offer(pacing, channel, 4.0, &dropped), 1u);
  // One second after the first frame, 31 frames: the earlier pause is not subtracted again.
  EXPECT_EQ(offer(pacing, channel, 5.0, &dropped), 30u);
}

TEST(Pacing, ClockOutOfRangeSaturates) {
  Pacing pacing;
  FakeChannel channel;
  uint64_t dropped = 0;
  offer(pacing, channel, 0.0, &dropped);
  EXPECT_EQ(offer(pacing, channel, 1e300, &dropped), kMaxOwedFrames);
  EXPECT_GT(dropped, 0u);
  // A clock that goes backwards sends nothing.
  Pacing backwards;
  offer(backwards, channel, 50.0, &dropped);
  EXPECT_EQ(offer(backwards, channel, 10.0, &dropped), 0u);
}

}  // namespace
}  // namespace vesperine
