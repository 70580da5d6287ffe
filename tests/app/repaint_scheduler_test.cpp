// When the window draws: at once or at a deadline when asked, and for a watched value (the sound
// meters) only when it changed, looked at on its own timing.
#include "app/repaint_scheduler.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesperine::test {
namespace {

// The clock is passed in as plain seconds, so no real time passes and each look happens at an
// exact moment.
TEST(RepaintScheduler, AWatchedValueGivesAFrameOnlyWhenItChanged) {
  int wakes = 0;
  RepaintScheduler scheduler([&] { ++wakes; });
  EXPECT_TRUE(std::isinf(scheduler.wait_time(0.0))) << "nothing asked: wait for input";

  int value = 0;
  int looks = 0;
  // A copy that stays 0, standing for what the last frame showed; setting value to 1 later is what
  // makes the watch report a change.
  const int drawn = value;
  scheduler.watch("meters", 0.08, 10.0, [&] {
    ++looks;
    return value != drawn;
  });
  EXPECT_NEAR(scheduler.wait_time(10.0), 0.08, 1e-9);
  EXPECT_FALSE(scheduler.frame_due(10.05)) << "not looked at before its time";
  EXPECT_EQ(looks, 0);
  EXPECT_FALSE(scheduler.frame_due(10.08)) << "looked at, unchanged: no frame";
  EXPECT_EQ(looks, 1);
  EXPECT_NEAR(scheduler.wait_time(10.08), 0.08, 1e-9) << "looked at again a period later";
  // This look comes late, at 10.20 instead of 10.16, yet the next is expected by 10.24, not 10.28:
  // a late look must not push back the ones after it.
  EXPECT_FALSE(scheduler.frame_due(10.20));
  EXPECT_EQ(looks, 2);

  value = 1;
  EXPECT_TRUE(scheduler.frame_due(10.24)) << "changed: a frame";
  EXPECT_TRUE(std::isinf(scheduler.wait_time(10.24))) << "the frame sets its watch again";
  EXPECT_EQ(wakes, 0) << "watches are the UI thread's own: nothing to wake";
}

TEST(RepaintScheduler, AskedFramesAreDueAtTheirDeadlineAndANewerWatchReplacesTheOld) {
  int wakes = 0;
  RepaintScheduler scheduler([&] { ++wakes; });
  scheduler.request_after(0.1, 5.0);
  EXPECT_FALSE(scheduler.frame_due(5.05));
  EXPECT_TRUE(scheduler.frame_due(5.1));
  scheduler.frame_started(5.1);
  EXPECT_FALSE(scheduler.frame_due(5.2)) << "a deadline serves one frame";
  // The count of 1 below covers both requests, so request_after and request_now may not each wake
  // the loop.
  scheduler.request_now();
  EXPECT_EQ(wakes, 1);
  EXPECT_TRUE(scheduler.frame_due(5.2));
  scheduler.frame_started(5.2);

  int old_looks = 0;
  // Would ask for a frame from 6.08 on if it outlived the next call, which reuses its name.
  scheduler.watch("meters", 0.08, 6.0, [&] {
    ++old_looks;
    return true;
  });
  scheduler.watch("meters", 1.0, 6.0, [] { return false; });
  EXPECT_FALSE(scheduler.frame_due(6.5));
  EXPECT_EQ(old_looks, 0) << "replaced";
  // The new period counts from 6.0, so the look is due at 7.0, half a second away.
  EXPECT_NEAR(scheduler.wait_time(6.5), 0.5, 1e-9);
}

}  // namespace
}  // namespace vesperine::test
