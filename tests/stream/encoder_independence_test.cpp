// Destinations of one live stream are independent: a receiver that stops reading, or a server
// that never answers, costs the others nothing. Real FFmpeg and nginx on 127.0.0.1, with the
// default time-outs. The figures (frames each receiver got) are printed for the reader.
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "stream/encoder_e2e_support.h"
#include "util/time.h"

namespace vesperine::test {
namespace {

using namespace std::chrono_literals;
using Kind = EncoderStatus::Kind;

TEST_F(EncoderTest, AReceiverThatStopsReadingIsGivenUpAndTheOtherMissesNothing) {
  NginxRtmp good, stopped;
  ASSERT_TRUE(good.ok()) << good.error();
  ASSERT_TRUE(stopped.ok()) << stopped.error();
  auto encoder = start(stream_job({make_destination("Good", good.server_url(), "goodKEY-1"),
                                   make_destination("Stopped", stopped.server_url(), "stopKEY-2")},
                                  {}),
                         /*moving=*/true);
  ASSERT_TRUE(encoder);
  ASSERT_TRUE(wait_status(*encoder, Kind::Live, 30.0)) << joined_log(*encoder);
  ASSERT_TRUE(wait_until([&] { return stopped.frames_received("stopKEY-2") >= 60; }, 30.0));

  // Counted against what the encoder made meanwhile, so a slow machine does not count.
  const uint64_t encoded_before = encoder->state_copy().frames;
  const uint64_t good_before = good.frames_received("goodKEY-1");
  const uint64_t stopped_before = stopped.frames_received("stopKEY-2");
  const double stop_at = now_s();
  stopped.pause();
  ASSERT_TRUE(wait_until([&] { return !encoder->state_copy().failed.empty(); }, 25.0))
      << joined_log(*encoder);
  const double given_up_after = now_s() - stop_at;
  EXPECT_LE(given_up_after, 15.0);
  EXPECT_EQ(encoder->state_copy().failed, std::vector<uint32_t>{1});

  std::this_thread::sleep_until(std::chrono::steady_clock::now() +
                                std::chrono::duration<double>(30.0 - (now_s() - stop_at)));
  const uint64_t encoded = encoder->state_copy().frames - encoded_before;
  const uint64_t good_got = good.frames_received("goodKEY-1") - good_before;
  const double window = now_s() - stop_at;
  stopped.resume();
  const uint64_t stopped_got = stopped.frames_received("stopKEY-2") - stopped_before;
  std::printf(
      "In the %.1f s after the second receiver stopped reading the encoder made %llu frames:\n"
      "  Good received     %llu\n  Stopped received  %llu (given up after %.1f s)\n",
      window, static_cast<unsigned long long>(encoded), static_cast<unsigned long long>(good_got),
      static_cast<unsigned long long>(stopped_got), given_up_after);
  EXPECT_GE(encoded, 20u * 30u) << "the encoder fell far behind real time";
  // The encoded count comes from FFmpeg's once-a-second progress and the received one from the
  // recording, taken at slightly different moments: 90 % leaves room for that, while a stall that
  // held the others (the fault this guards against) loses most of the window.
  EXPECT_GE(static_cast<double>(good_got), 0.90 * static_cast<double>(encoded));
  EXPECT_EQ(encoder->state_copy().status.kind, Kind::Live);
  expect_no_key(*encoder, {"goodKEY-1", "stopKEY-2"});
}

TEST_F(EncoderTest, AServerThatNeverAnswersDoesNotDelayTheFirstFrames) {
  SilentServer silent;
  NginxRtmp alone, beside;
  ASSERT_NE(silent.port(), 0);
  ASSERT_TRUE(alone.ok()) << alone.error();
  ASSERT_TRUE(beside.ok()) << beside.error();
  // Two encoders at once, so both see the same machine: one streams to a receiver alone, the
  // other to a receiver behind a server that accepts the connection and never answers.
  const double start_at = now_s();
  auto control = start(stream_job({make_destination("Alone", alone.server_url(), "aloneKEY-1")}, {}),
                       /*moving=*/true);
  auto encoder = start(stream_job(
      {make_destination("Silent", fmt::format("rtmp://127.0.0.1:{}/live", silent.port()),
                        "silentKEY-2"),
       make_destination("Beside", beside.server_url(), "besideKEY-3")},
      {}), /*moving=*/true);
  ASSERT_TRUE(control && encoder);
  // The first key frame alone is larger than this.
  constexpr uint64_t kFirstFrames = 8192;
  double alone_at = 0.0, beside_at = 0.0;
  ASSERT_TRUE(wait_until(
      [&] {
        if (alone_at == 0.0 && alone.bytes_received("aloneKEY-1") > kFirstFrames) alone_at = now_s();
        if (beside_at == 0.0 && beside.bytes_received("besideKEY-3") > kFirstFrames) beside_at = now_s();
        return alone_at > 0.0 && beside_at > 0.0;
      },
      30.0))
      << joined_log(*encoder);
  std::printf("first frames after %.2f s alone, %.2f s beside a silent server\n",
              alone_at - start_at, beside_at - start_at);
  EXPECT_LE(beside_at - alone_at, 2.0);
  // The silent one is given up; the other goes on.
  ASSERT_TRUE(wait_until([&] { return !encoder->state_copy().failed.empty(); }, 15.0));
  EXPECT_EQ(encoder->state_copy().failed, std::vector<uint32_t>{0});
  EXPECT_TRUE(encoder->is_running());
  expect_no_key(*encoder, {"silentKEY-2", "besideKEY-3"});
}

}  // namespace
}  // namespace vesperine::test
