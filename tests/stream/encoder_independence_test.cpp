// Destinations of one live stream are independent: a receiver that stops reading, or a server
// that never answers, costs the others nothing. Real FFmpeg and nginx on 127.0.0.1, with the
// default time-outs. The figures (frames each receiver got) are printed for the reader.
//
// A frame is judged by when it reached the receiver's recording against when the encoder had
// made it, both noted as the test runs: what counts is how much later than before it arrives
// after its maker made it. And the encoder itself is judged against an encoder of its own
// streaming to a receiver alone at the same time: a stalled destination must not hold it up. So
// a machine too busy to keep the encoders at real time counts against neither the program nor
// the test.
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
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
  double made = 0.0;     // when the encoder had made it
  double arrived = 0.0;  // when it reached the recording
};

// The arrived frames of a receiver's recording, in stream order.
std::vector<Arrival> arrivals(const NginxRtmp& receiver, const std::string& stream,
                              const ArrivalWatch& watch, const MadeWatch& made) {
  std::vector<RecordedFrame> frames = receiver.video_frames(stream);
  std::sort(frames.begin(), frames.end(),
            [](const RecordedFrame& a, const RecordedFrame& b) { return a.pts < b.pts; });
  std::vector<Arrival> out;
  for (const RecordedFrame& frame : frames) {
    const auto index = static_cast<uint64_t>(
        std::llround(std::max(0.0, frame.pts - frames.front().pts) * kEncoderFrameRate));
    const auto made_at = made.made_at(index);
    const auto arrived_at = watch.arrived_at(frame.end);
    if (made_at && arrived_at) out.push_back({*made_at, *arrived_at});
  }
  return out;
}

struct Delivery {
  uint64_t due = 0;  // frames the encoder made in the window
  uint64_t in_time = 0, late = 0;
  double worst = 0.0;  // seconds later than before, at worst
};

// The frames the encoder made in the window_s after `at`: how many reached the receiver no more
// than kLateAfter later after their making than its frames made just before did.
Delivery delivered(const std::vector<Arrival>& frames, const MadeWatch& made, double at,
                   double window_s) {
  std::vector<double> before;
  for (const Arrival& f : frames) {
    if (f.made >= at - 3.0 && f.made < at) before.push_back(f.arrived - f.made);
  }
  double usual = 0.0;
  if (!before.empty()) {
    // The median, so the odd late burst does not move it.
    std::nth_element(before.begin(), before.begin() + before.size() / 2, before.end());
    usual = before[before.size() / 2];
  }
  Delivery d;
  d.due = made.made_by(at + window_s) - made.made_by(at);
  for (const Arrival& f : frames) {
    if (f.made < at || f.made >= at + window_s) continue;
    const double later = f.arrived - f.made - usual;
    d.worst = std::max(d.worst, later);
    ++(later <= kLateAfter ? d.in_time : d.late);
  }
  return d;
}

class IndependenceTest : public EncoderTest {
 protected:
  // Streams to two receivers, stops the second from reading for good after a few seconds, and
  // watches the first for `window_s` after that, beside an encoder streaming to a receiver
  // alone. `moving`: frames that keep the stream at its bit rate; else a still slide.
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
    auto encoder = start(std::move(job), moving);
    auto control = start(std::move(control_job), moving);
    ASSERT_TRUE(encoder && control);
    MadeWatch made(encoder), control_made(control);
    ASSERT_TRUE(wait_status(*encoder, Kind::Live, 30.0)) << joined_log(*encoder);
    ASSERT_TRUE(wait_status(*control, Kind::Live, 30.0)) << joined_log(*control);
    // A few seconds of stream have reached both.
    ASSERT_TRUE(wait_until(
        [&] {
          const double now = now_s();
          return watch.size_at(now - 3.0) > 0 && watch.size_at(now) > watch.size_at(now - 3.0) &&
                 stopped.bytes_received("stopKEY-2") > 0;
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
    // The window's frames have been made and had time to arrive, up to the allowed lateness.
    ASSERT_TRUE(wait_until(
        [&] {
          return now_s() >= stop_at + window_s + kLateAfter + 0.5 &&
                 made.made_by(now_s()) > made.made_by(stop_at + window_s);
        },
        window_s + 30.0));
    const size_t stopped_after = stopped.video_frames("stopKEY-2").size();

    const Delivery got = delivered(arrivals(good, "goodKEY-1", watch, made), made, stop_at, window_s);
    const uint64_t alone_made =
        control_made.made_by(stop_at + window_s) - control_made.made_by(stop_at);
    std::printf(
        "%s stream at %u kbps, the second receiver stopped reading; in the %.0f s after:\n"
        "  Encoder  made %llu frames, the one beside it %llu\n"
        "  Good     received %llu of %llu frames in time, %llu late (at worst %.2f s later "
        "than before)\n"
        "  Stopped  received %llu (shown behind after %.1f s, given up after %.1f s)\n",
        moving ? "Moving" : "Still", kbps, window_s, static_cast<unsigned long long>(got.due),
        static_cast<unsigned long long>(alone_made), static_cast<unsigned long long>(got.in_time),
        static_cast<unsigned long long>(got.due), static_cast<unsigned long long>(got.late),
        got.worst, static_cast<unsigned long long>(stopped_after - stopped_before),
        behind_after.value_or(-1.0), given_up_after);
    EXPECT_TRUE(behind_after.has_value());
    ASSERT_TRUE(given_up) << joined_log(*encoder);
    EXPECT_GE(given_up_after, kRelayBacklogSeconds);
    EXPECT_EQ(encoder->state_copy().failed, std::vector<uint32_t>{1});
    // The encoder was not held up (a held one makes next to nothing once the buffers in front
    // of the stalled receiver are full), and the other receiver got, in time, what it made.
    EXPECT_GE(static_cast<double>(got.due), 0.5 * static_cast<double>(alone_made));
    EXPECT_GE(static_cast<double>(got.in_time), 0.98 * static_cast<double>(got.due));
    EXPECT_EQ(encoder->state_copy().status.kind, Kind::Live);
    expect_no_key(*encoder, {"goodKEY-1", "stopKEY-2"});
  }
};

// For the first-frames test: frames by their time in the stream and arrival.
struct StreamArrival {
  double pts = 0.0;
  double lag = 0.0;  // arrival time minus stream time: constant while the receiver keeps up
};

std::vector<StreamArrival> stream_arrivals(const NginxRtmp& receiver, const std::string& stream,
                                           const ArrivalWatch& watch) {
  std::vector<StreamArrival> out;
  for (const RecordedFrame& frame : receiver.video_frames(stream)) {
    if (auto at = watch.arrived_at(frame.end)) out.push_back({frame.pts, *at - frame.pts});
  }
  std::sort(out.begin(), out.end(),
            [](const StreamArrival& a, const StreamArrival& b) { return a.pts < b.pts; });
  return out;
}

// The usual lag of the frames that arrived in [from, to): the median, so the odd late burst
// does not move it.
double usual_lag(const std::vector<StreamArrival>& frames, double from, double to) {
  std::vector<double> lags;
  for (const StreamArrival& f : frames) {
    if (f.pts + f.lag >= from && f.pts + f.lag < to) lags.push_back(f.lag);
  }
  if (lags.empty()) return 0.0;
  std::nth_element(lags.begin(), lags.begin() + lags.size() / 2, lags.end());
  return lags[lags.size() / 2];
}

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
  const auto first_frames_late = [](const std::vector<StreamArrival>& frames) {
    if (frames.empty()) return 1e9;
    const double settled = usual_lag(frames, frames.front().pts + frames.front().lag + 3.0,
                                     frames.front().pts + frames.front().lag + 6.0);
    return frames.front().lag - settled;
  };
  const double alone_late = first_frames_late(stream_arrivals(alone, "aloneKEY-1", alone_watch));
  const double beside_late = first_frames_late(stream_arrivals(beside, "besideKEY-3", beside_watch));
  std::printf("first frames %.2f s later than the stream's later frames alone, %.2f s beside a "
              "silent server\n", alone_late, beside_late);
  EXPECT_LE(beside_late - alone_late, 2.0);
  // The silent one is given up; the other goes on.
  ASSERT_TRUE(wait_until([&] { return !encoder->state_copy().failed.empty(); },
                         kRelayConnectSeconds + 10.0));
  EXPECT_EQ(encoder->state_copy().failed, std::vector<uint32_t>{0});
  EXPECT_TRUE(encoder->is_running());
  const uint64_t frames = encoder->state_copy().frames;
  EXPECT_TRUE(wait_until([&] { return beside.frames_received("besideKEY-3") > 0 && encoder->state_copy().frames > frames + 30; }, 15.0));
  expect_no_key(*encoder, {"silentKEY-2", "besideKEY-3"});
}

}  // namespace
}  // namespace vesperine::test
