// A destination's server that stops reading for a while (a stalled church upload, an ingest
// hiccup) keeps its place: the stream waits for it, the operator is told it is behind, and when
// the server reads again it gets everything. Real FFmpeg and nginx on 127.0.0.1.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "stream/encoder_e2e_support.h"
#include "util/time.h"

namespace vesperine::test {
namespace {

using Kind = EncoderStatus::Kind;

constexpr double kStallSeconds = 15.0;

// The operator is told of a destination more than this far behind.
constexpr float kShownBehind = 3.0f;

float behind(const EncoderState& state) { return state.behind_s.empty() ? 0.0f : state.behind_s[0]; }

// AddressSanitizer keeps freed memory resident for a while, so the figure tells nothing there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMemoryTells = false;
#else
constexpr bool kResidentMemoryTells = true;
#endif

// This process's resident memory, in bytes (0 where unknown).
uint64_t resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
  }
  return 0;
}

// The recording's video frames by their time in the stream.
std::vector<double> recorded_times(const NginxRtmp& server, const std::string& stream) {
  std::vector<double> times;
  for (const RecordedFrame& frame : server.video_frames(stream)) times.push_back(frame.pts);
  std::sort(times.begin(), times.end());
  return times;
}

TEST_F(EncoderTest, AServerThatStopsReadingForAWhileGetsTheWholeStreamAndIsNeverLost) {
  NginxRtmp server;
  ASSERT_TRUE(server.ok()) << server.error();
  const std::string key = "hiccupKEY-1";
  auto encoder = start(stream_job({make_destination("Church", server.server_url(), key)}, {}),
                       /*moving=*/true);
  ASSERT_TRUE(encoder);
  ASSERT_TRUE(wait_status(*encoder, Kind::Live, 30.0)) << joined_log(*encoder);
  // A few seconds of stream have reached the server.
  ASSERT_TRUE(wait_until(
      [&] {
        const auto times = recorded_times(server, key);
        return !times.empty() && times.back() >= 3.0;
      },
      30.0))
      << joined_log(*encoder);

  // The stream's time at the stop and at the resume, as far as the encoder had got (a busy
  // machine's encoder may run behind the clock).
  const double stall_from = static_cast<double>(encoder->state_copy().frames) / kEncoderFrameRate;
  const uint64_t memory_before = resident_bytes();
  const double stop_at = now_s();
  server.pause();
  // Told it is behind while the stall lasts; never given up.
  bool lost = false;
  std::optional<double> behind_after;
  wait_until(
      [&] {
        const EncoderState state = encoder->state_copy();
        lost = lost || !state.failed.empty() || state.status.kind != Kind::Live;
        if (!behind_after && behind(state) > kShownBehind) behind_after = now_s() - stop_at;
        return now_s() - stop_at >= kStallSeconds;
      },
      kStallSeconds + 1.0);
  const float behind_at_resume = behind(encoder->state_copy());
  const double stall_to = static_cast<double>(encoder->state_copy().frames) / kEncoderFrameRate;
  const uint64_t memory_held = resident_bytes() - std::min(resident_bytes(), memory_before);
  const double resume_at = now_s();
  server.resume();
  // It catches up: the warning goes.
  const bool caught_up = wait_until(
      [&] {
        const EncoderState state = encoder->state_copy();
        lost = lost || !state.failed.empty() || state.status.kind != Kind::Live;
        return behind(state) <= kShownBehind;
      },
      60.0);
  const double caught_up_after = now_s() - resume_at;
  // Time for the stream after the stall to arrive as well.
  const uint64_t frames_at_catch_up = encoder->state_copy().frames;
  ASSERT_TRUE(wait_until(
      [&] {
        const auto times = recorded_times(server, key);
        return !times.empty() && times.back() * kEncoderFrameRate >= frames_at_catch_up + 60;
      },
      60.0))
      << joined_log(*encoder);

  // The recording against the stream: every frame's time, before, during and after the stall.
  const std::vector<double> times = recorded_times(server, key);
  double widest_gap = 0.0;
  for (size_t i = 1; i < times.size(); ++i) widest_gap = std::max(widest_gap, times[i] - times[i - 1]);
  const auto count = [&](double from, double to) {
    return std::count_if(times.begin(), times.end(), [&](double t) { return t >= from && t < to; });
  };
  std::printf(
      "Hiccup: the only server stopped reading for %.0f s; frames it recorded from before the "
      "stop %ld, from during it %ld of %.0f, from after it %ld; widest gap %.3f s; shown behind "
      "after %.1f s (%.1f s behind at the resume), caught up %.1f s after the resume; the "
      "program held %.1f MB more at the resume\n",
      kStallSeconds, static_cast<long>(count(0.0, stall_from)),
      static_cast<long>(count(stall_from, stall_to)), (stall_to - stall_from) * kEncoderFrameRate,
      static_cast<long>(count(stall_to, 1e9)), widest_gap, behind_after.value_or(-1.0),
      behind_at_resume, caught_up_after, static_cast<double>(memory_held) / 1e6);
  EXPECT_FALSE(lost) << joined_log(*encoder);
  EXPECT_TRUE(behind_after.has_value());
  EXPECT_TRUE(caught_up);
  ASSERT_FALSE(times.empty());
  EXPECT_LE(times.front(), 0.5);
  EXPECT_LE(widest_gap, 0.2);
  EXPECT_GE(times.back(), stall_to + 2.0);
  EXPECT_EQ(encoder->state_copy().status.kind, Kind::Live);
  // The queue holds the stream, not much more: 15 s at this rate is under 3 MB.
  if (kResidentMemoryTells) {
    EXPECT_LT(memory_held, 8'000'000u);
  }
  expect_no_key(*encoder, {key});
}

}  // namespace
}  // namespace vesperine::test
