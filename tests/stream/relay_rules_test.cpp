// The rules by which a destination is kept, shown behind or given up, one sample at a time.
#include "stream/relay_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "stream/loss_texts.h"

namespace vesperine {
namespace {

constexpr double kNow = 1000.0;

struct Case {
  const char* what;
  RelayTrack track;
  RelaySample sample;
  RelayVerdict verdict = RelayVerdict::Keep;
  bool taken_now = false;
  double behind_s = 0.0;
  std::optional<double> lagging_since_after;
};

RelayTrack fed(double seconds_ago) {
  RelayTrack track;
  track.fed_since = kNow - seconds_ago;
  return track;
}

// Its server last kept up 0.5 s ago at this window.
RelayTrack kept_up_at(PeerWindow window) {
  RelayTrack track = fed(60);
  track.taken = true;
  track.kept_up.emplace(kNow - 0.5, window);
  return track;
}

RelayTrack lagging_for(double seconds) {
  RelayTrack track = kept_up_at({100'000, 300'000});
  track.kept_up->first = kNow - seconds - 0.5;
  track.lagging_since = kNow - seconds;
  return track;
}

RelaySample answered(std::optional<double> queued_seconds_ago = std::nullopt) {
  RelaySample sample;
  sample.now = kNow;
  sample.reported_progress = true;
  if (queued_seconds_ago) sample.oldest_queued_at = kNow - *queued_seconds_ago;
  return sample;
}

RelaySample silent() {
  RelaySample sample = answered(5.0);
  sample.reported_progress = false;
  return sample;
}

RelaySample looked(std::optional<PeerWindow> window, std::optional<double> queued_seconds_ago = std::nullopt) {
  RelaySample sample = answered(queued_seconds_ago);
  sample.looked = true;
  sample.window = window;
  return sample;
}

TEST(RelayRules, EachLimitHoldsOnItsOwnSide) {
  const Case cases[] = {
      // A server that never answers: given the first 10 s from the stream's first bytes.
      {"silent 9 s", fed(9), silent()},
      {"silent 11 s", fed(11), silent(), RelayVerdict::NoAnswer},
      {"answered, 11 s after the first bytes", fed(11), answered()},
      {"nothing queued for it yet", RelayTrack{}, silent()},
      // Behind by its queue.
      {"queue 29 s old", fed(60), answered(29.0), RelayVerdict::Keep, false, 29.0},
      {"queue 31 s old", fed(60), answered(31.0), RelayVerdict::TooFarBehind},
      // Behind by its server's reading, with nothing held up in its own queue yet.
      {"not reading for 29 s", lagging_for(29), answered(), RelayVerdict::Keep, false, 29.5, kNow - 29},
      {"not reading for 31 s", lagging_for(31), answered(), RelayVerdict::TooFarBehind, false, 0.0, kNow - 31},
      // Stream queued before its server answered is not lateness.
      {"queued, not answered yet", fed(5), silent(), RelayVerdict::Keep, false, 0.0},
      // Taken only once more than the connection's opening was acknowledged.
      {"16 KiB less a byte acknowledged", fed(2), looked(PeerWindow{16 * 1024 - 1, 80'000})},
      {"16 KiB acknowledged", fed(2), looked(PeerWindow{16 * 1024, 80'000}), RelayVerdict::Keep, true},
      {"the system cannot tell", fed(2), looked(std::nullopt), RelayVerdict::Keep, true},
      {"not looked at", fed(2), answered()},
      // Keeping up: the window's right edge moved on by three quarters of what was taken in.
      {"read three quarters", kept_up_at({100'000, 300'000}), looked(PeerWindow{200'000, 375'000}),
       RelayVerdict::Keep, false, 0.0},
      {"read less than three quarters", kept_up_at({100'000, 300'000}),
       looked(PeerWindow{200'000, 374'000}), RelayVerdict::Keep, false, 0.5, kNow},
      // So little taken in that only the relay's own queue tells.
      {"little taken in, queue empty", kept_up_at({100'000, 300'000}), looked(PeerWindow{104'000, 300'000}),
       RelayVerdict::Keep, false, 0.0},
      {"little taken in, stream queued", kept_up_at({100'000, 300'000}),
       looked(PeerWindow{104'000, 300'000}, 0.2), RelayVerdict::Keep, false, 0.5, kNow},
      // A new connection (the count starts again) keeps up.
      {"acknowledged went back", lagging_for(5), looked(PeerWindow{10'000, 80'000}), RelayVerdict::Keep, false, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RelayTrack track = c.track;
    const RelayJudgement judgement = judge_relay(track, c.sample);
    EXPECT_EQ(judgement.verdict, c.verdict);
    EXPECT_EQ(judgement.taken_now, c.taken_now);
    if (c.verdict == RelayVerdict::Keep) EXPECT_NEAR(judgement.behind_s, c.behind_s, 1e-6);
    EXPECT_EQ(track.lagging_since, c.lagging_since_after);
    EXPECT_EQ(track.taken, c.track.taken || c.taken_now);
  }
}

// Its server kept up with a wide window before the stall; at the last look its window was shut
// (or still open) with the stall's stream in its buffer. Having read it all, its system may offer
// a narrower window than before, having shrunk its buffer during the stall.
TEST(RelayRules, AServerWhoseShutWindowTakesInAgainReadsAgainWhateverWindowItNowOffers) {
  struct ReadingCase {
    const char* what;
    PeerWindow at_last_look;
    PeerWindow now;
    bool reads_again;
  };
  const ReadingCase cases[] = {
      {"shut, then took in the backlog, narrow window now", {1'400'000, 1'400'000}, {3'200'000, 3'456'000}, true},
      {"shut, then took in the backlog, shut again", {1'400'000, 1'400'000}, {3'200'000, 3'200'000}, true},
      {"shut, took in nothing since", {1'400'000, 1'400'000}, {1'400'000, 1'400'000}, false},
      {"shut, took in a window probe's worth", {1'400'000, 1'400'000}, {1'403'000, 1'403'000}, false},
      {"open and filling, took in more", {1'000'000, 1'400'000}, {1'300'000, 1'400'000}, false},
  };
  for (const ReadingCase& c : cases) {
    SCOPED_TRACE(c.what);
    RelayTrack track = kept_up_at({100'000, 1'300'000});
    track.kept_up->first = kNow - 20.5;
    track.lagging_since = kNow - 20;
    track.lagging_window = c.at_last_look;
    const RelayJudgement judgement = judge_relay(track, looked(c.now));
    EXPECT_EQ(judgement.verdict, RelayVerdict::Keep);
    EXPECT_EQ(!track.lagging_since, c.reads_again);
    EXPECT_EQ(judgement.behind_s, c.reads_again ? 0.0 : 20.5);
    EXPECT_TRUE(server_took_all_sent(track, c.now) == c.reads_again);
  }
}

TEST(RelayRules, AStallIsShownFromItsFirstSignAndGivenUpOnlyPastTheLimit) {
  // A server that stops reading: its window's right edge stands still while its system keeps
  // taking stream in, and only later does the relay's own queue fill.
  RelayTrack track = kept_up_at({100'000, 300'000});
  track.kept_up->first = kNow;
  const auto at = [](double t, uint64_t acknowledged, std::optional<double> queued_at) {
    RelaySample sample = looked(PeerWindow{acknowledged, 300'000});
    sample.now = kNow + t;
    sample.oldest_queued_at = queued_at;
    return sample;
  };
  EXPECT_EQ(judge_relay(track, at(0.5, 180'000, std::nullopt)).behind_s, 0.5);
  EXPECT_EQ(track.lagging_since, kNow + 0.5);
  // Its system's buffers full: the queue fills from 4 s on; behind counts from the stall's start.
  EXPECT_NEAR(judge_relay(track, at(10.0, 260'000, kNow + 4.0)).behind_s, 10.0, 1e-9);
  EXPECT_EQ(judge_relay(track, at(30.4, 260'000, kNow + 4.0)).verdict, RelayVerdict::Keep);
  EXPECT_EQ(judge_relay(track, at(30.6, 260'000, kNow + 4.0)).verdict, RelayVerdict::TooFarBehind);
}

// Its input closed `closed_ago` seconds ago; its server last took stream in `progress_ago`
// seconds ago, when it had acknowledged 500 000 bytes (none: the system does not tell).
struct Finishing {
  const char* what;
  double closed_ago;
  std::optional<double> progress_ago;
  std::optional<uint64_t> acknowledged_now;  // at this look; none: not looked at
  RelayVerdict verdict;
  double ended_ago = 1.0;
};

TEST(RelayRules, AFinishingDestinationIsWaitedForWhileItsServerStillTakesStream) {
  const Finishing cases[] = {
      {"stopped taking 29 s ago", 2.0, 29.0, 500'000, RelayVerdict::Keep},
      {"stopped taking 31 s ago", 2.0, 31.0, 500'000, RelayVerdict::NotFinishing},
      {"took some just now", 2.0, 31.0, 500'100, RelayVerdict::Keep},
      {"not told, closed 4 s ago", 4.0, std::nullopt, std::nullopt, RelayVerdict::Keep},
      {"not told, closed 6 s ago", 6.0, std::nullopt, std::nullopt, RelayVerdict::NotFinishing},
      {"taking, 34 s after the end", 2.0, 0.5, 500'100, RelayVerdict::Keep, 34.0},
      {"taking, 36 s after the end", 2.0, 0.5, 500'100, RelayVerdict::NotFinishing, 36.0},
  };
  for (const Finishing& c : cases) {
    SCOPED_TRACE(c.what);
    RelayTrack track = fed(60);
    track.taken = true;
    if (c.progress_ago) {
      track.finish_acknowledged = 500'000;
      track.finish_progress_at = kNow - *c.progress_ago;
    }
    RelaySample sample = c.acknowledged_now ? looked(PeerWindow{*c.acknowledged_now, 600'000}) : answered();
    sample.ended_at = kNow - c.ended_ago;
    sample.finishing_since = kNow - c.closed_ago;
    EXPECT_EQ(judge_relay(track, sample).verdict, c.verdict);
  }
}

TEST(RelayRules, AStallBeforeTheEndCountsTowardsTheFinishAndWhatWasMissed) {
  // Its server stopped reading 10 s before the end; the relay took all of the stream into its
  // buffers 2 s after the end.
  RelayTrack track = lagging_for(10.0);
  const double ended_at = kNow - 2.0;
  RelaySample sample = looked(PeerWindow{100'000, 300'000});
  sample.ended_at = ended_at;
  sample.finishing_since = kNow;
  EXPECT_NEAR(judge_relay(track, sample).behind_s, 10.5, 1e-9);
  sample.now = kNow + 20.0;
  EXPECT_EQ(judge_relay(track, sample).verdict, RelayVerdict::NotFinishing);
  EXPECT_NEAR(missed_end_seconds(track, ended_at, 0.0), 8.5, 1e-9);
  EXPECT_NEAR(missed_end_seconds(RelayTrack{}, ended_at, 3.0), 3.0, 1e-9);
}

TEST(RelayRules, ARelayIsLetFinishOnlyOnceItsServerHasTakenAndIsReadingAllItWasSent) {
  struct {
    const char* what;
    RelayTrack track;
    std::optional<PeerWindow> window;
    bool may_finish;
  } cases[] = {
      {"the system does not tell", lagging_for(5), std::nullopt, true},
      {"all acknowledged, server reading", kept_up_at({100'000, 300'000}), PeerWindow{100'000, 300'000, 0}, true},
      {"bytes still unacknowledged", kept_up_at({100'000, 300'000}), PeerWindow{100'000, 300'000, 1}, false},
      // A stopped server's system still takes the stream into its buffers and acknowledges it.
      {"all acknowledged, server not reading", lagging_for(5), PeerWindow{100'000, 300'000, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(server_took_all_sent(c.track, c.window), c.may_finish);
  }
}

// A relay that ended by itself is judged by what its FFmpeg wrote (these are its lines against
// nginx-rtmp and a closed port, keys masked) and whether its server had taken stream.
TEST(RelayRules, ARelayThatEndedIsLostForWhatItsConnectionSaid) {
  struct End {
    const char* what;
    std::vector<std::string> lines;
    bool taken;
    DestinationLoss why;
  };
  const End ends[] = {
      {"nothing listens on the port",
       {"[tcp @ 0x5591e97988c0] Connection to tcp://127.0.0.1:19799?tcp_nodelay=0 failed: Connection refused",
        "[rtmp @ 0x5591e979b300] Cannot open connection tcp://127.0.0.1:19799?tcp_nodelay=0",
        "rtmp://127.0.0.1:19799/live/••••: Connection refused"},
       false, DestinationLoss::NoConnection},
      {"the name does not resolve",
       {"[tcp @ 0x55] Failed to resolve hostname live.example.invalid: Name or service not known"}, false,
       DestinationLoss::NoConnection},
      {"the server refuses the publish and says why",
       {"[rtmp @ 0x557212438300] Server error: Already publishing",
        "rtmp://127.0.0.1:19787/live/••••: Operation not permitted"},
       false, DestinationLoss::Refused},
      {"the certificate, whatever follows",
       {"[tls @ 0x55] The certificate is NOT trusted. The certificate issuer is unknown.",
        "[rtmp @ 0x56] Cannot open connection tls://127.0.0.1:4443"},
       false, DestinationLoss::Certificate},
      {"the server closes the connection at the publish",
       {"rtmp://127.0.0.1:19787/hook/••••: Input/output error"}, false, DestinationLoss::ClosedAtStart},
      {"the server dies mid-stream",
       {"av_interleaved_write_frame(): Broken pipe",
        "Error writing trailer of rtmp://127.0.0.1:19787/live/••••: Broken pipe",
        "Error closing file rtmp://127.0.0.1:19787/live/••••: Broken pipe"},
       true, DestinationLoss::Closed},
      {"a relay that said nothing, after taking stream", {}, true, DestinationLoss::Closed},
  };
  for (const End& end : ends) {
    SCOPED_TRACE(end.what);
    RelayEndSigns signs;
    for (const std::string& line : end.lines) note_relay_error_line(signs, line);
    EXPECT_EQ(relay_end_loss(signs, end.taken), end.why);
  }
}

// A server stalled past the backlog limit, and one that never answers: the rules' verdicts in
// the operator's words.
TEST(RelayRules, AGivenUpDestinationIsToldWhyInPlainWords) {
  RelayTrack stalled = lagging_for(31);
  const RelayJudgement too_far = judge_relay(stalled, answered());
  ASSERT_EQ(too_far.verdict, RelayVerdict::TooFarBehind);
  EXPECT_EQ(lost_destination_text({"Church site", verdict_loss(too_far.verdict)}, {"Main"}),
            "The connection to Church site was lost: its server stopped taking the stream for 30 s. The stream "
            "goes on to Main.");
  RelayTrack quiet = fed(11);
  const RelayJudgement no_answer = judge_relay(quiet, silent());
  ASSERT_EQ(no_answer.verdict, RelayVerdict::NoAnswer);
  EXPECT_EQ(lost_destination_text({"Church site", verdict_loss(no_answer.verdict)}, {"Main", "Backup"}),
            "Could not connect to Church site. The stream goes on to Main and Backup.");
}

}  // namespace
}  // namespace vesperine
