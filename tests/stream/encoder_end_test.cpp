// END LIVE while a destination is behind: it still gets the end of the service once its server
// reads again, and a destination whose server never does is given up within the backlog limit
// and named with what it missed. Real FFmpeg and nginx on 127.0.0.1.
#include <cstdio>

#include "stream/encoder_command.h"
#include "stream/encoder_e2e_support.h"
#include "stream/relays.h"
#include "util/time.h"

namespace vesperine::test {
namespace {

using Kind = EncoderStatus::Kind;

// How far behind the destinations are at the end, and how long after it the one comes back.
constexpr double kBehindAtEnd = 10.0;
constexpr double kBackAfterEnd = 12.0;

float sending_last(const EncoderState& state, size_t destination) {
  return destination < state.sending_last_s.size() ? state.sending_last_s[destination] : 0.0f;
}

TEST_F(EncoderTest, EndingWhileBehindSendsEveryFrameToAServerThatReadsAgainAndNamesTheOneThatNeverDoes) {
  NginxRtmp back, gone;
  ASSERT_TRUE(back.ok()) << back.error();
  ASSERT_TRUE(gone.ok()) << gone.error();
  const std::string back_key = "backKEY-1", gone_key = "goneKEY-2";
  auto encoder = start(stream_job({make_destination("Back", back.server_url(), back_key),
                                   make_destination("Gone", gone.server_url(), gone_key)},
                                  {}),
                       /*moving=*/true);
  ASSERT_TRUE(encoder);
  ASSERT_TRUE(wait_status(*encoder, Kind::Live, 30.0)) << joined_log(*encoder);
  ASSERT_TRUE(wait_until([&] { return back.frames_received(back_key) > 30 && gone.frames_received(gone_key) > 30; },
                         30.0))
      << joined_log(*encoder);

  const double paused_at = now_s();
  back.pause();
  gone.pause();
  wait_until([&] { return now_s() - paused_at >= kBehindAtEnd; }, kBehindAtEnd + 1.0);
  const double ended_at = now_s();
  encoder->stop(bus_);
  // Meanwhile the operator is told how much of the end each still has to get.
  float most_left = 0.0f;
  wait_until(
      [&] {
        most_left = std::max(most_left, sending_last(encoder->state_copy(), 0));
        return now_s() - ended_at >= kBackAfterEnd;
      },
      kBackAfterEnd + 1.0);
  const bool finished_early = encoder->wait_finished(0.0);
  back.resume();
  EXPECT_TRUE(encoder->wait_finished(kEncoderLongestEndSeconds)) << joined_log(*encoder);
  const double finished_after = now_s() - ended_at;

  const EncoderState state = encoder->state_copy();
  const uint64_t made = state.frames;
  // The receiver's recording is complete once it has written the last frame.
  wait_until([&] { return back.frames_received(back_key) >= made; }, 10.0);
  const uint64_t delivered = back.frames_received(back_key);
  std::printf(
      "END LIVE %.0f s behind: frames made %llu, delivered to the one back after %.0f s %llu; "
      "%.1f s of the end shown left to send; all finished %.1f s after END LIVE\n",
      kBehindAtEnd, static_cast<unsigned long long>(made), kBackAfterEnd,
      static_cast<unsigned long long>(delivered), most_left, finished_after);
  EXPECT_FALSE(finished_early);
  EXPECT_GE(most_left, 3.0f);
  EXPECT_GT(made, 300u);
  EXPECT_EQ(delivered, made) << joined_log(*encoder);
  EXPECT_LE(finished_after, kRelayBacklogSeconds + kRelayFinishSeconds + 2.0);
  // The other is given up once it is past the backlog limit, and named with what it missed.
  ASSERT_EQ(state.missed_end.size(), 1u) << joined_log(*encoder);
  EXPECT_EQ(state.missed_end[0].name, "Gone");
  EXPECT_GE(state.missed_end[0].seconds, 5.0);
  EXPECT_LE(state.missed_end[0].seconds, kRelayBacklogSeconds);
  expect_no_key(*encoder, {back_key, gone_key});
  gone.resume();
}

}  // namespace
}  // namespace vesperine::test
