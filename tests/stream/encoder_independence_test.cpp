// Destinations of one live stream are independent: a receiver that stops reading, or a server
// that never answers, costs the others nothing. Real FFmpeg and nginx on 127.0.0.1, with the
// default time-outs. The figures (frames each receiver got) are printed for the reader.
//
// Frames are told apart by their time in the stream and the moment they reached the receiver's
// recording, and the other receiver is judged against a receiver alone, fed at the same time by
// an encoder of its own: what counts is how much later than before its frames arrive, beside
// what the same machine delivered alone in the same run. So a machine too busy to keep the
// encoders at real time counts against neither the program nor the test.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "stream/encoder_e2e_support.h"
#include "stream/relays.h"
#include "util/time.h"

namespace vesperine::test {
namespace {

using namespace std::chrono_literals;
using Kind = EncoderStatus::Kind;

// A frame that arrives this much later than the receiver's frames used to is not counted as
// received in time: more than a busy machine delays a frame, far less than a held stream.
constexpr double kLateAfter = 2.0;
// The operator is told of a destination more than this far behind.
constexpr float kShownBehind = 3.0f;

struct Arrival {
  double pts = 0.0;
  double lag = 0.0;  // arrival time minus stream time: constant while the receiver keeps up
};

// The arrived frames of a receiver's recording, in stream order.
std::vector<Arrival> arrivals(const NginxRtmp& receiver, const std::string& stream,
                              const ArrivalWatch& watch) {
  std::vector<Arrival> out;
  for (const RecordedFrame& frame : receiver.video_frames(stream)) {
    if (auto at = watch.arrived_at(frame.end)) out.push_back({frame.pts, *at - frame.pts});
  }
  std::sort(out.begin(), out.end(), [](const Arrival& a, const Arrival& b) { return a.pts < b.pts; });
  return out;
}

// The usual lag of the frames that arrived in [from, to): the median, so the odd late burst
// does not move it.
double usual_lag(const std::vector<Arrival>& frames, double from, double to) {
  std::vector<double> lags;
  for (const Arrival& f : frames) {
    if (f.pts + f.lag >= from && f.pts + f.lag < to) lags.push_back(f.lag);
  }
  if (lags.empty()) return 0.0;
  std::nth_element(lags.begin(), lags.begin() + lags.size() / 2, lags.end());
  return lags[lags.size() / 2];
}

struct Delivery {
  uint64_t in_time = 0, late = 0;
  double worst = 0.0;  // seconds later than before, at worst
};

// The frames that, arriving as before `at`, would have arrived in the window_s after it: how
// many came no more than kLateAfter later than that.
Delivery delivered(const std::vector<Arrival>& frames, double at, double window_s) {
  const double lag_before = usual_lag(frames, at - 3.0, at);
  const double first = at - lag_before, last = first + window_s;
  Delivery d;
  for (const Arrival& f : frames) {
    if (f.pts < first || f.pts >= last) continue;
    d.worst = std::max(d.worst, f.lag - lag_before);
    ++(f.lag - lag_before <= kLateAfter ? d.in_time : d.late);
  }
  return d;
}

class IndependenceTest : public EncoderTest {
 protected:
  // Streams to two receivers, stops the second from reading for good after a few seconds, and
  // watches the first for `window_s` after that beside a receiver alone. `moving`: frames that
  // keep the stream at its bit rate; else a still slide.
  void stop_one_of_two(bool moving, uint32_t kbps, double window_s) {
    NginxRtmp good, stopped, alone;
    ASSERT_TRUE(good.ok()) << good.error();
    ASSERT_TRUE(stopped.ok()) << stopped.error();
    ASSERT_TRUE(alone.ok()) << alone.error();
    EncoderJob job = stream_job({make_destination("Good", good.server_url(), "goodKEY-1"),
                                 make_destination("Stopped", stopped.server_url(), "stopKEY-2")},
                                {});
    job.bitrate_kbps = kbps;
    EncoderJob control_job = stream_job({make_destination("Alone", alone.server_url(), "aloneKEY-3")}, {});
    control_job.bitrate_kbps = kbps;
    ArrivalWatch watch(good.recording("goodKEY-1"));
    ArrivalWatch alone_watch(alone.recording("aloneKEY-3"));
    auto encoder = start(std::move(job), moving);
    auto control = start(std::move(control_job), moving);
    ASSERT_TRUE(encoder && control);
    ASSERT_TRUE(wait_status(*encoder, Kind::Live, 30.0)) << joined_log(*encoder);
    ASSERT_TRUE(wait_status(*control, Kind::Live, 30.0)) << joined_log(*control);
    // A few seconds of stream have reached all three.
    ASSERT_TRUE(wait_until(
        [&] {
          const double now = now_s();
          for (const ArrivalWatch* w : {&watch, &alone_watch}) {
            if (w->size_at(now) == 0 || w->size_at(now - 3.0) == 0) return false;
          }
          return stopped.bytes_received("stopKEY-2") > 0;
        },
        30.0))
        << joined_log(*encoder);

    const size_t stopped_before = stopped.video_frames("stopKEY-2").size();
    const double stop_at = now_s();
    stopped.pause();
    // The stopped one is shown behind, and given up only once its backlog is too long.
    std::optional<double> behind_after;
    const bool given_up = wait_until(
        [&] {
          const EncoderState state = encoder->state_copy();
          if (!behind_after && state.behind_s.size() == 2 && state.behind_s[1] > kShownBehind) {
            behind_after = now_s() - stop_at;
          }
          return !state.failed.empty();
        },
        kRelayBacklogSeconds + 60.0);
    const double given_up_after = now_s() - stop_at;
    // Time for the window's last frames to arrive, up to the allowed lateness.
    ASSERT_TRUE(wait_until([&] { return now_s() >= stop_at + window_s + kLateAfter + 0.5; },
                           window_s + kLateAfter + 1.0));
    const size_t stopped_after = stopped.video_frames("stopKEY-2").size();

    const uint64_t due = static_cast<uint64_t>(window_s * kEncoderFrameRate + 0.5);
    const Delivery got = delivered(arrivals(good, "goodKEY-1", watch), stop_at, window_s);
    const Delivery alone_got = delivered(arrivals(alone, "aloneKEY-3", alone_watch), stop_at, window_s);
    std::printf(
        "%s stream at %u kbps, the second receiver stopped reading; in the %.0f s after:\n"
        "  Good     received %llu of %llu frames in time, %llu late (at worst %.2f s later "
        "than before)\n"
        "  Alone    received %llu of %llu frames in time, %llu late (at worst %.2f s later "
        "than before)\n"
        "  Stopped  received %llu (shown behind after %.1f s, given up after %.1f s)\n",
        moving ? "Moving" : "Still", kbps, window_s, static_cast<unsigned long long>(got.in_time),
        static_cast<unsigned long long>(due), static_cast<unsigned long long>(got.late),
        got.worst, static_cast<unsigned long long>(alone_got.in_time),
        static_cast<unsigned long long>(due), static_cast<unsigned long long>(alone_got.late),
        alone_got.worst, static_cast<unsigned long long>(stopped_after - stopped_before),
        behind_after.value_or(-1.0), given_up_after);
    EXPECT_TRUE(behind_after.has_value());
    ASSERT_TRUE(given_up) << joined_log(*encoder);
    EXPECT_GE(given_up_after, kRelayBacklogSeconds);
    EXPECT_EQ(encoder->state_copy().failed, std::vector<uint32_t>{1});
    // The other receiver got what a receiver alone got on the same machine meanwhile.
    EXPECT_GE(static_cast<double>(got.in_time),
              static_cast<double>(alone_got.in_time) - 0.02 * static_cast<double>(due));
    EXPECT_EQ(encoder->state_copy().status.kind, Kind::Live);
    expect_no_key(*encoder, {"goodKEY-1", "stopKEY-2"});
  }
};

TEST_F(IndependenceTest, AReceiverThatStopsReadingIsGivenUpAndTheOtherMissesNothing) {
  stop_one_of_two(/*moving=*/true, 1200, 30.0);
}

// A still slide at a low bit rate fills the buffers in front of a stalled receiver slowly.
TEST_F(IndependenceTest, AReceiverThatStopsReadingALowRateStreamIsGivenUpInTime) {
  stop_one_of_two(/*moving=*/false, 150, 15.0);
}

TEST_F(EncoderTest, AServerThatNeverAnswersDoesNotDelayTheFirstFrames) {
  SilentServer silent;
  NginxRtmp alone, beside;
  ASSERT_NE(silent.port(), 0);
  ASSERT_TRUE(alone.ok()) << alone.error();
  ASSERT_TRUE(beside.ok()) << beside.error();
  ArrivalWatch alone_watch(alone.recording("aloneKEY-1"));
  ArrivalWatch beside_watch(beside.recording("besideKEY-3"));
  // Two encoders at once: one streams to a receiver alone, the other to a receiver behind a
  // server that accepts the connection and never answers.
  auto control = start(stream_job({make_destination("Alone", alone.server_url(), "aloneKEY-1")}, {}),
                       /*moving=*/true);
  auto encoder = start(stream_job(
      {make_destination("Silent", fmt::format("rtmp://127.0.0.1:{}/live", silent.port()),
                        "silentKEY-2"),
       make_destination("Beside", beside.server_url(), "besideKEY-3")},
      {}), /*moving=*/true);
  ASSERT_TRUE(control && encoder);
  // Each receiver's first frames against its own later ones, so that the two encoders'
  // start-up times do not count.
  ASSERT_TRUE(wait_until(
      [&] {
        return alone_watch.size_at(now_s()) > 0 && beside_watch.size_at(now_s()) > 0;
      },
      30.0))
      << joined_log(*encoder);
  // Both have received stream for six seconds since their first frames.
  const double first_arrived = now_s();
  ASSERT_TRUE(wait_until(
      [&] {
        const double settled = first_arrived + 6.0;
        return now_s() > settled && alone_watch.size_at(now_s()) > alone_watch.size_at(settled) &&
               beside_watch.size_at(now_s()) > beside_watch.size_at(settled);
      },
      30.0));
  const auto first_frames_late = [](const std::vector<Arrival>& frames) {
    if (frames.empty()) return 1e9;
    const double settled = usual_lag(frames, frames.front().pts + frames.front().lag + 3.0,
                                     frames.front().pts + frames.front().lag + 6.0);
    return frames.front().lag - settled;
  };
  const double alone_late = first_frames_late(arrivals(alone, "aloneKEY-1", alone_watch));
  const double beside_late = first_frames_late(arrivals(beside, "besideKEY-3", beside_watch));
  std::printf("first frames %.2f s later than the stream's later frames alone, %.2f s beside a "
              "silent server\n", alone_late, beside_late);
  EXPECT_LE(beside_late - alone_late, 2.0);
  // The silent one is given up; the other goes on.
  ASSERT_TRUE(wait_until([&] { return !encoder->state_copy().failed.empty(); },
                         kRelayConnectSeconds + 10.0));
  EXPECT_EQ(encoder->state_copy().failed, std::vector<uint32_t>{0});
  EXPECT_TRUE(encoder->is_running());
  expect_no_key(*encoder, {"silentKEY-2", "besideKEY-3"});
}

}  // namespace
}  // namespace vesperine::test
