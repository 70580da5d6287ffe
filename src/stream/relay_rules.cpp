#include "stream/relay_rules.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>

namespace vesperine {

namespace {

// Taken in since the server last kept up: less tells nothing of the server.
constexpr uint64_t kEnoughToJudge = 4096;

// Notes whether its server has read nearly all that its system took in since it last kept up.
// A server that has stopped reading still takes the stream into its buffers (and its window
// still grows a little), which hides it for seconds before the relay itself is held up.
void note_reading(RelayTrack& track, const RelaySample& sample) {
  const PeerWindow& window = *sample.window;
  bool kept_up = !track.kept_up || window.acknowledged < track.kept_up->second.acknowledged;
  if (!kept_up) {
    const PeerWindow& before = track.kept_up->second;
    const uint64_t taken_in = window.acknowledged - before.acknowledged;
    const uint64_t read = window.right_edge > before.right_edge ? window.right_edge - before.right_edge : 0;
    // With little taken in, the relay tells: one held up by its server leaves stream queued.
    kept_up = taken_in < kEnoughToJudge ? !sample.oldest_queued_at : 4 * read >= 3 * taken_in;
  }
  // A shut window takes nothing in until the server's program reads, so one that has taken in
  // more than a little since reads again, however small a window it offers now: its system may
  // have shrunk its buffer during the stall, which the comparison above takes for not reading.
  if (!kept_up && track.lagging_window) {
    const PeerWindow& last = *track.lagging_window;
    kept_up = last.right_edge - last.acknowledged < kEnoughToJudge &&
              window.acknowledged >= last.acknowledged + kEnoughToJudge;
  }
  if (kept_up) {
    track.kept_up.emplace(sample.now, window);
    track.lagging_since.reset();
    track.lagging_window.reset();
    return;
  }
  if (!track.lagging_since) track.lagging_since = sample.now;
  track.lagging_window = window;
}

double behind_seconds(const RelaySample& sample, std::optional<double> lagging_from) {
  double behind = sample.oldest_queued_at ? sample.now - *sample.oldest_queued_at : 0.0;
  if (lagging_from) behind = std::max(behind, sample.now - *lagging_from);
  return behind;
}

bool not_answering(const RelayTrack& track, const RelaySample& sample) {
  return !sample.reported_progress && track.fed_since && sample.now - *track.fed_since > kRelayConnectSeconds;
}

RelayJudgement judge_finishing(RelayTrack& track, const RelaySample& sample) {
  RelayJudgement judgement;
  if (not_answering(track, sample)) {
    judgement.verdict = RelayVerdict::NoAnswer;
    return judgement;
  }
  if (!track.finish_progress_at) {
    track.finish_progress_at = track.kept_up ? track.kept_up->first : *sample.finishing_since;
  }
  if (sample.looked && sample.window) {
    if (track.finish_acknowledged && sample.window->acknowledged != *track.finish_acknowledged) {
      track.finish_progress_at = sample.now;
    }
    track.finish_acknowledged = sample.window->acknowledged;
  }
  const bool told = track.finish_acknowledged.has_value();
  const double waited = sample.now - (told ? *track.finish_progress_at : *sample.finishing_since);
  if (waited > (told ? kRelayBacklogSeconds : kRelayFinishSeconds)) {
    judgement.verdict = RelayVerdict::NotFinishing;
  } else if (told) {
    judgement.behind_s = waited;
  }
  return judgement;
}

bool contains_any(std::string_view line, std::initializer_list<std::string_view> parts) {
  return std::any_of(parts.begin(), parts.end(),
                     [&](std::string_view part) { return line.find(part) != std::string_view::npos; });
}

}  // namespace

DestinationLoss verdict_loss(RelayVerdict verdict) {
  switch (verdict) {
    case RelayVerdict::NoAnswer: return DestinationLoss::NoConnection;
    case RelayVerdict::TooFarBehind:
    case RelayVerdict::NotFinishing:
    case RelayVerdict::Keep: break;
  }
  return DestinationLoss::StoppedTaking;
}

void note_relay_error_line(RelayEndSigns& signs, std::string_view line) {
  std::string lower(line);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The TLS libraries' refusals all name the certificate.
  if (lower.find("certificate") != std::string::npos) signs.certificate = true;
  // An RTMP server's own error answer (a refused publish: "Already publishing", a bad key).
  if (line.find("Server error:") != std::string_view::npos) signs.server_refused = true;
  // The TCP connection or the name look-up failed.
  if (contains_any(line, {"Cannot open connection", "Failed to resolve hostname"}) ||
      (line.find("Connection to ") != std::string_view::npos &&
       line.find(" failed") != std::string_view::npos)) {
    signs.unreachable = true;
  }
}

DestinationLoss relay_end_loss(const RelayEndSigns& signs, bool taken) {
  if (signs.certificate) return DestinationLoss::Certificate;
  if (signs.server_refused) return DestinationLoss::Refused;
  if (signs.unreachable) return DestinationLoss::NoConnection;
  return taken ? DestinationLoss::Closed : DestinationLoss::ClosedAtStart;
}

bool server_took_all_sent(const RelayTrack& track, const std::optional<PeerWindow>& last_window) {
  return !last_window || (last_window->unacknowledged == 0 && !track.lagging_since);
}

double missed_end_seconds(const RelayTrack& track, double ended_at, double queued_s) {
  const std::optional<double> last_read = track.finish_progress_at
                                              ? track.finish_progress_at
                                              : (track.kept_up ? std::optional<double>(track.kept_up->first) : std::nullopt);
  return std::max(queued_s, last_read ? ended_at - *last_read : 0.0);
}

RelayJudgement judge_relay(RelayTrack& track, const RelaySample& sample) {
  if (sample.ended_at && sample.now - *sample.ended_at > kRelayEndSeconds) {
    return {RelayVerdict::NotFinishing, false, 0.0};
  }
  if (sample.finishing_since) return judge_finishing(track, sample);
  RelayJudgement judgement;
  if (sample.looked && sample.reported_progress) {
    if (!track.taken && (!sample.window || sample.window->acknowledged >= kRelayTakenBytes)) {
      track.taken = judgement.taken_now = true;
    }
    if (sample.window) note_reading(track, sample);
  }
  if (not_answering(track, sample)) {
    judgement.verdict = RelayVerdict::NoAnswer;
    return judgement;
  }
  // The operator hears of a stall as early as it may have begun; a destination is given up
  // only once it surely passed the limit.
  if (behind_seconds(sample, track.lagging_since) > kRelayBacklogSeconds) {
    judgement.verdict = RelayVerdict::TooFarBehind;
    return judgement;
  }
  // Stream queued for a server that has not answered yet is not lateness.
  if (sample.reported_progress) {
    const std::optional<double> kept_up_at =
        track.kept_up ? std::optional<double>(track.kept_up->first) : std::nullopt;
    judgement.behind_s = behind_seconds(sample, kept_up_at);
  }
  return judgement;
}

}  // namespace vesperine
