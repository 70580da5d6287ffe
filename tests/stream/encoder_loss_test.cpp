// Why a destination was given up is decided where it is known, in the relay thread, and kept
// beside it in the encoder's state: real FFmpeg and nginx on 127.0.0.1, each way of losing a
// destination that a test can make in seconds, beside a destination that stays.
#include <fmt/format.h>

#include <algorithm>

#include "stream/encoder_e2e_support.h"
#include "stream/relays.h"

namespace vesperine::test {
namespace {

using Kind = EncoderStatus::Kind;

// Why the destination of this number was given up; none while it is not.
std::optional<DestinationLoss> why_lost(const EncoderState& state, uint32_t number) {
  const auto at = std::find(state.failed.begin(), state.failed.end(), number);
  if (at == state.failed.end()) return std::nullopt;
  const size_t index = static_cast<size_t>(at - state.failed.begin());
  if (index >= state.failed_why.size()) return std::nullopt;
  return state.failed_why[index];
}

TEST_F(EncoderTest, EachLostDestinationIsKeptWithWhyItWasLost) {
  NginxRtmp main, dying;
  ASSERT_TRUE(main.ok()) << main.error();
  ASSERT_TRUE(dying.ok()) << dying.error();
  // Someone else already publishes under the key one destination uses: the server refuses it
  // and says so.
  auto first = start(stream_job({make_destination("First", main.server_url(), "sharedKEY-1")}, {}));
  ASSERT_TRUE(first);
  ASSERT_TRUE(wait_status(*first, Kind::Live, 30.0)) << joined_log(*first);

  enum : uint32_t { kMain, kShared, kClosed, kDying };
  auto encoder = start(stream_job(
      {make_destination("Main", main.server_url(), "mainKEY-2"),
       make_destination("Shared", main.server_url(), "sharedKEY-1"),
       make_destination("Closed port", fmt::format("rtmp://127.0.0.1:{}/live", free_port()), "closedKEY-3"),
       make_destination("Dying", dying.server_url(), "dyingKEY-4")},
      {}), /*moving=*/true);
  ASSERT_TRUE(encoder);
  ASSERT_TRUE(wait_status(*encoder, Kind::Live, 30.0)) << joined_log(*encoder);
  ASSERT_TRUE(wait_until(
      [&] {
        const EncoderState state = encoder->state_copy();
        return why_lost(state, kShared) && why_lost(state, kClosed) && dying.frames_received("dyingKEY-4") > 30;
      },
      30.0))
      << joined_log(*encoder);
  dying.kill();
  ASSERT_TRUE(wait_until([&] { return why_lost(encoder->state_copy(), kDying).has_value(); }, 30.0))
      << joined_log(*encoder);

  const EncoderState state = encoder->state_copy();
  EXPECT_EQ(why_lost(state, kShared), DestinationLoss::Refused) << joined_log(*encoder);
  EXPECT_EQ(why_lost(state, kClosed), DestinationLoss::NoConnection) << joined_log(*encoder);
  EXPECT_EQ(why_lost(state, kDying), DestinationLoss::Closed) << joined_log(*encoder);
  EXPECT_FALSE(why_lost(state, kMain).has_value());
  EXPECT_EQ(state.failed.size(), state.failed_why.size());
  EXPECT_EQ(state.status.kind, Kind::Live);
  expect_no_key(*encoder, {"mainKEY-2", "sharedKEY-1", "closedKEY-3", "dyingKEY-4"});
}

}  // namespace
}  // namespace vesperine::test
