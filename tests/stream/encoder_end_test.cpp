// END LIVE while destinations are behind: each still gets the end of the service once its server
// reads again, and a destination whose server never does is given up within the backlog limit
// and named with what it missed; whether what its server has not read is far more than the
// system's socket buffers hold or fits in them (then the server's system has acknowledged it all
// and only its window tells whether its program reads). Real FFmpeg and nginx on 127.0.0.1.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "stream/encoder_command.h"
#include "stream/encoder_e2e_support.h"
#include "stream/peer_window.h"
#include "stream/relays.h"
#include "util/time.h"

namespace vesperine::test {
namespace {

using Kind = EncoderStatus::Kind;

struct Receiver {
  const char* name;
  const char* key;
  double stops_before_end;                   // seconds before END LIVE its server stops reading
  std::optional<double> reads_again_after;  // seconds after END LIVE it reads again; or never
};

// In the order they stop; the first is the one the figures follow. Ten seconds of this stream
// are far more than the system's buffers hold. Half a second and the end fit in them (the
// relay's send buffer and the server's window), so the server's system acknowledges it all
// whether or not its program reads.
constexpr double kLongStall = 10.0;
constexpr double kShortStall = 0.5;
const Receiver kReceivers[] = {
    {"Back", "backKEY-1", kLongStall, 12.0},
    {"Gone", "goneKEY-2", kLongStall, std::nullopt},
    {"Shortly", "shortKEY-3", kShortStall, 3.0},
    {"Stopped", "stopKEY-4", kShortStall, std::nullopt},
};

float sending_last(const EncoderState& state, size_t destination) {
  return destination < state.sending_last_s.size() ? state.sending_last_s[destination] : 0.0f;
}

float behind(const EncoderState& state) {
  return state.behind_s.empty() ? 0.0f : state.behind_s[0];
}

TEST_F(EncoderTest, EndingWhileBehindSendsEveryFrameToServersThatReadAgainAndNamesThoseThatNeverDo) {
  std::vector<std::unique_ptr<NginxRtmp>> servers;
  std::vector<Destination> destinations;
  std::vector<std::string> keys;
  for (const Receiver& receiver : kReceivers) {
    servers.push_back(std::make_unique<NginxRtmp>());
    ASSERT_TRUE(servers.back()->ok()) << servers.back()->error();
    destinations.push_back(make_destination(receiver.name, servers.back()->server_url(), receiver.key));
    keys.emplace_back(receiver.key);
  }
  const auto frames_of = [&](size_t i) { return servers[i]->frames_received(kReceivers[i].key); };
  auto encoder = start(stream_job(destinations, {}), /*moving=*/true);
  ASSERT_TRUE(encoder);
  ASSERT_TRUE(wait_status(*encoder, Kind::Live, 30.0)) << joined_log(*encoder);
  ASSERT_TRUE(wait_until(
      [&] {
        for (size_t i = 0; i < servers.size(); ++i) {
          if (frames_of(i) <= 30) return false;
        }
        return true;
      },
      30.0))
      << joined_log(*encoder);

  // Meanwhile the operator is told how much of the end the first still has to get, and when one
  // that read again has caught up.
  float most_left = 0.0f;
  std::vector<double> paused_at(servers.size()), resumed_at(servers.size());
  std::vector<std::optional<double>> caught_up_at(servers.size());
  const auto wait_for = [&](double time) {
    wait_until(
        [&] {
          const EncoderState state = encoder->state_copy();
          most_left = std::max(most_left, sending_last(state, 0));
          for (size_t i = 0; i < servers.size(); ++i) {
            if (resumed_at[i] > 0.0 && !caught_up_at[i] && i < state.behind_s.size() &&
                state.behind_s[i] < 1.0f) {
              caught_up_at[i] = now_s();
            }
          }
          return now_s() >= time;
        },
        std::max(0.0, time - now_s()) + 1.0);
  };
  // Each stall is timed from when its server really stopped, so a test held up on a busy
  // machine does not stall a server longer than meant.
  const double end_at = now_s() + kLongStall;
  for (size_t i = 0; i < servers.size(); ++i) {
    wait_for(end_at - kReceivers[i].stops_before_end);
    servers[i]->pause();
    paused_at[i] = now_s();
  }
  std::vector<size_t> coming_back;
  for (size_t i = 0; i < servers.size(); ++i) {
    if (kReceivers[i].reads_again_after) coming_back.push_back(i);
  }
  std::sort(coming_back.begin(), coming_back.end(), [](size_t a, size_t b) {
    return *kReceivers[a].reads_again_after < *kReceivers[b].reads_again_after;
  });
  wait_for(end_at);
  const double ended_at = now_s();
  encoder->stop(bus_);
  for (const size_t i : coming_back) {
    wait_for(paused_at[i] + kReceivers[i].stops_before_end + *kReceivers[i].reads_again_after);
    servers[i]->resume();
    resumed_at[i] = now_s();
  }
  // The last to come back was still waited for.
  const bool finished_early = encoder->wait_finished(0.0);
  EXPECT_TRUE(encoder->wait_finished(kEncoderLongestEndSeconds)) << joined_log(*encoder);
  const double finished_after = now_s() - ended_at;

  const EncoderState state = encoder->state_copy();
  const uint64_t made = state.frames;
  // A receiver's recording is complete once it has written the last frame.
  wait_until(
      [&] {
        return std::all_of(coming_back.begin(), coming_back.end(),
                           [&](size_t i) { return frames_of(i) >= made; });
      },
      10.0);
  std::printf(
      "END LIVE %.1f s behind: frames made %llu, delivered to the one back after %.1f s (stalled "
      "%.1f s) %llu; %.1f s of the end shown left to send; all finished %.1f s after END LIVE\n",
      ended_at - paused_at[0], static_cast<unsigned long long>(made), resumed_at[0] - ended_at,
      resumed_at[0] - paused_at[0], static_cast<unsigned long long>(frames_of(0)), most_left,
      finished_after);
  EXPECT_FALSE(finished_early);
  EXPECT_GE(most_left, 3.0f);
  EXPECT_GT(made, 300u);
  EXPECT_LE(finished_after, kRelayBacklogSeconds + kRelayFinishSeconds + 2.0);
  for (size_t i = 0; i < servers.size(); ++i) {
    const Receiver& receiver = kReceivers[i];
    const auto missed = std::find_if(state.missed_end.begin(), state.missed_end.end(),
                                     [&](const MissedEnd& m) { return m.name == receiver.name; });
    if (receiver.reads_again_after) {
      // One whose server holds all of the end is seen reading again while the others still
      // catch up, not only once they are done (by then it may be past the backlog limit).
      if (receiver.stops_before_end == kShortStall) {
        EXPECT_TRUE(caught_up_at[i] && *caught_up_at[i] < resumed_at[coming_back.back()])
            << receiver.name << " was not shown caught up before the last server read again";
      }
      EXPECT_EQ(frames_of(i), made) << receiver.name << "\n" << joined_log(*encoder);
      EXPECT_TRUE(missed == state.missed_end.end())
          << receiver.name << " was named, its server having stalled " << resumed_at[i] - paused_at[i]
          << " s\n" << joined_log(*encoder);
    } else {
      // Given up once it is past the backlog limit, and named with what it missed.
      ASSERT_TRUE(missed != state.missed_end.end())
          << receiver.name << " was not named\n" << joined_log(*encoder);
      EXPECT_GE(missed->seconds, receiver.stops_before_end / 2) << receiver.name;
      EXPECT_LE(missed->seconds, kRelayBacklogSeconds) << receiver.name;
    }
  }
  EXPECT_EQ(state.missed_end.size(), servers.size() - coming_back.size());
  expect_no_key(*encoder, keys);
  for (size_t i = 0; i < servers.size(); ++i) {
    if (!kReceivers[i].reads_again_after) servers[i]->resume();
  }
}

// A server whose program stops reading just before the end, while its system has room for all
// of the end: its system acknowledges every byte, and when its program reads again it tells
// nothing of it unasked (the window it offered never fell to half of what it can offer). So the
// end's only news that the server reads again is what its system answers to the relay's
// probes. The receiver's buffer is fixed at 4 MiB, so that the end always fits whatever the
// connection had been tuned to; a still picture at a low bit rate keeps the whole stream under
// the megabyte after which the receiver reports what it has read (which would tell as much).
TEST_F(EncoderTest, AServerThatHoldsTheWholeEndUnreadGetsItOnceItReadsAgainAndIsNotNamed) {
  const std::string key = "heldKEY-1";
  ListeningFfmpeg server(key, 4 * 1024 * 1024);
  ASSERT_TRUE(server.ok()) << server.error();
  EncoderJob job = stream_job({make_destination("Church", server.server_url(), key)}, {});
  job.bitrate_kbps = 300;
  auto encoder = start(std::move(job));
  ASSERT_TRUE(encoder);
  ASSERT_TRUE(wait_status(*encoder, Kind::Live, 30.0)) << joined_log(*encoder);
  ASSERT_TRUE(wait_until([&] { return server.frames_received() > 30; }, 30.0))
      << joined_log(*encoder);

  // Shown 2 s behind: its relay has seen that it does not read.
  server.pause();
  ASSERT_TRUE(wait_until([&] { return behind(encoder->state_copy()) >= 2.0f; }, 30.0))
      << joined_log(*encoder);
  const std::optional<int> encoder_pid = encoder->child_pid();
  encoder->stop(bus_);
  // The relays have the whole stream (the operator is told the end is being sent), and a second
  // later, by the relays' own reckoning, the server's system has acknowledged all of it.
  float behind_at_end = 0.0f;
  ASSERT_TRUE(wait_until(
      [&] {
        const EncoderState state = encoder->state_copy();
        behind_at_end = behind(state);
        return sending_last(state, 0) > 0.0f;
      },
      30.0))
      << joined_log(*encoder);
  const auto relay_sent_all = [&] {
    for (const int pid : ffmpeg_children()) {
      if (pid == server.pid() || pid == encoder_pid) continue;
      const std::optional<PeerWindow> window = peer_window(pid);
      if (!window || window->unacknowledged != 0) return false;
    }
    return true;
  };
  ASSERT_TRUE(wait_until(
      [&] { return behind(encoder->state_copy()) >= behind_at_end + 1.0f && relay_sent_all(); },
      30.0))
      << joined_log(*encoder);
  server.resume();

  EXPECT_TRUE(encoder->wait_finished(kEncoderLongestEndSeconds)) << joined_log(*encoder);
  const EncoderState state = encoder->state_copy();
  EXPECT_TRUE(state.missed_end.empty()) << state.missed_end.front().name << " was named\n"
                                        << joined_log(*encoder);
  EXPECT_TRUE(server.wait_ended(10.0)) << "the end of the stream did not reach the server";
  EXPECT_EQ(server.frames_received(), state.frames);
  expect_no_key(*encoder, {key});
}

}  // namespace
}  // namespace vesperine::test
