// Destinations of one live stream are independent: a receiver that stops reading, or a server
// that never answers, costs the others nothing. Real FFmpeg and nginx on 127.0.0.1, with the
// default time-outs. The figures (frames each receiver got) are printed for the reader.
//
// Frames are told apart by their time in the stream and the moment they reached the receiver's
// recording, so a machine too busy to keep the encoder at real time (the whole suite at once)
// counts against neither the program nor the test: what counts is how much later than before
// the other receiver's frames arrive.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "stream/encoder_e2e_support.h"
#include "util/time.h"

namespace vesperine::test {
namespace {

using namespace std::chrono_literals;
using Kind = EncoderStatus::Kind;

// A frame that arrives this much later than the receiver's frames used to is not counted as
// received in time: more than a busy machine delays a frame, far less than a held stream.
constexpr double kLateAfter = 2.0;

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

class IndependenceTest : public EncoderTest {
 protected:
  // Streams to two receivers, stops the second from reading after a few seconds and watches
  // the first for `window_s` after that. `moving`: frames that keep the stream at its bit rate;
  // else a still slide.
  void stop_one_of_two(bool moving, uint32_t kbps, double window_s) {
    NginxRtmp good, stopped;
    ASSERT_TRUE(good.ok()) << good.error();
    ASSERT_TRUE(stopped.ok()) << stopped.error();
    EncoderJob job = stream_job({make_destination("Good", good.server_url(), "goodKEY-1"),
                                 make_destination("Stopped", stopped.server_url(), "stopKEY-2")},
                                {});
    job.bitrate_kbps = kbps;
    ArrivalWatch watch(good.recording("goodKEY-1"));
    auto encoder = start(std::move(job), moving);
    ASSERT_TRUE(encoder);
    ASSERT_TRUE(wait_status(*encoder, Kind::Live, 30.0)) << joined_log(*encoder);
    ASSERT_TRUE(wait_until([&] { return good.bytes_received("goodKEY-1") > 0; }, 30.0));
    std::this_thread::sleep_for(5s);
    ASSERT_GT(stopped.bytes_received("stopKEY-2"), 0u) << joined_log(*encoder);

    const size_t stopped_before = stopped.video_frames("stopKEY-2").size();
    const double stop_at = now_s();
    stopped.pause();
    ASSERT_TRUE(wait_until([&] { return !encoder->state_copy().failed.empty(); }, 30.0))
        << joined_log(*encoder);
    const double given_up_after = now_s() - stop_at;
    // Time for the window's last frames to arrive, up to the allowed lateness.
    std::this_thread::sleep_until(std::chrono::steady_clock::now() +
                                  std::chrono::duration<double>(
                                      stop_at + window_s + kLateAfter + 0.5 - now_s()));
    const size_t stopped_after = stopped.video_frames("stopKEY-2").size();

    const std::vector<Arrival> frames = arrivals(good, "goodKEY-1", watch);
    const double lag_before = usual_lag(frames, stop_at - 3.0, stop_at);
    // The window in stream time: the frames that, arriving as before, would have arrived in
    // the window_s after the stop.
    const double first = stop_at - lag_before, last = first + window_s;
    const uint64_t due = static_cast<uint64_t>(window_s * kEncoderFrameRate + 0.5);
    uint64_t in_time = 0, late = 0;
    double worst = 0.0;
    for (const Arrival& f : frames) {
      if (f.pts < first || f.pts >= last) continue;
      worst = std::max(worst, f.lag - lag_before);
      ++(f.lag - lag_before <= kLateAfter ? in_time : late);
    }
    std::printf(
        "%s stream at %u kbps, the second receiver stopped reading; in the %.0f s after:\n"
        "  Good     received %llu of %llu frames in time, %llu late (at worst %.2f s later "
        "than before)\n"
        "  Stopped  received %llu (given up after %.1f s)\n",
        moving ? "Moving" : "Still", kbps, window_s, static_cast<unsigned long long>(in_time),
        static_cast<unsigned long long>(due), static_cast<unsigned long long>(late), worst,
        static_cast<unsigned long long>(stopped_after - stopped_before), given_up_after);
    EXPECT_LE(given_up_after, 15.0);
    EXPECT_EQ(encoder->state_copy().failed, std::vector<uint32_t>{1});
    EXPECT_GE(static_cast<double>(in_time), 0.98 * static_cast<double>(due));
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
  std::this_thread::sleep_for(6s);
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
  ASSERT_TRUE(wait_until([&] { return !encoder->state_copy().failed.empty(); }, 15.0));
  EXPECT_EQ(encoder->state_copy().failed, std::vector<uint32_t>{0});
  EXPECT_TRUE(encoder->is_running());
  expect_no_key(*encoder, {"silentKEY-2", "besideKEY-3"});
}

}  // namespace
}  // namespace vesperine::test
