// How the relay thread judges one destination, as a plain function of what it sees of it: the
// time, its queue, whether its relay has reported progress and, where the system tells
// (peer_window.h), its server's TCP window.
//
// - Not answering: its relay has reported no progress kRelayConnectSeconds after the stream's
//   first bytes were queued for it (the encoder itself may take a while to start).
// - Taken: its server has acknowledged more than the connection's opening (kRelayTakenBytes);
//   where the system cannot tell, the relay's first report stands for it.
// - Behind: the age of the oldest stream in its queue, or how long its server has not kept up
//   with reading, whichever is more; the buffers in front of a stalled server hide the stall
//   for seconds. Given up once surely more than kRelayBacklogSeconds behind.
// - Finishing: once the stream has ended and its relay has taken all of it (its input closed),
//   the rest sits in its FFmpeg and the system's buffers. It is waited for as long as its server
//   still takes stream in (kRelayBacklogSeconds from when it last did, a stall before the end
//   included), or, where the system does not tell, kRelayFinishSeconds. However it goes, every
//   destination is done or given up kRelayEndSeconds after the stream's end.
// - Why it is lost: what the rule that gave it up says, or, for a relay that ended by itself,
//   what its error output said of its connection (FFmpeg's words are read here and nowhere
//   else; the operator reads DestinationLoss in plain words).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "stream/encoder.h"
#include "stream/peer_window.h"

namespace vesperine {

// How far behind the encoder a destination may fall (a stalled or slow server) before it is
// given up. Its queue holds that much stream, so it also bounds the memory it takes (the
// encoder's rate is capped by its -maxrate).
inline constexpr double kRelayBacklogSeconds = 30.0;
// How long a destination's server has, from the stream's first bytes, to answer and take them.
inline constexpr double kRelayConnectSeconds = 10.0;
// What a destination's server must have acknowledged to count as having taken stream data:
// more than the connection's opening (RTMP's handshake is about 3 KiB, a secure one's a little
// more), less than a second of any stream.
inline constexpr uint64_t kRelayTakenBytes = 16 * 1024;
// A finishing relay whose server's reading the system does not tell: how long it has to end.
inline constexpr double kRelayFinishSeconds = 5.0;
// The longest a destination is waited for after the stream's end: the backlog it may already
// have had, and the time to finish.
inline constexpr double kRelayEndSeconds = kRelayBacklogSeconds + kRelayFinishSeconds;

// What the relay thread sees of one destination at one moment.
struct RelaySample {
  double now = 0.0;
  std::optional<double> oldest_queued_at;  // the oldest stream still queued; none when empty
  bool reported_progress = false;          // its relay reported progress: its server answered
  // Its server's reading was looked at this time (every half second once it answered), and
  // what the system told of its window (nothing where it does not tell).
  bool looked = false;
  std::optional<PeerWindow> window;
  std::optional<double> ended_at;  // when the stream ended, once it has
  // Set once it is finishing: when its input was closed.
  std::optional<double> finishing_since;
};

// What is kept of one destination between samples.
struct RelayTrack {
  std::optional<double> fed_since;  // when the stream's first bytes were queued for it
  bool taken = false;               // its server has taken stream data
  // The window when its server was last seen keeping up with reading, and when.
  std::optional<std::pair<double, PeerWindow>> kept_up;
  // When its server was first seen not keeping up since then: the stall began between the two.
  std::optional<double> lagging_since;
  // Its window at the last look while it was not keeping up.
  std::optional<PeerWindow> lagging_window;
  // While finishing: what its server had acknowledged at the last look, and when it last took
  // stream in (from when it was last seen keeping up before).
  std::optional<uint64_t> finish_acknowledged;
  std::optional<double> finish_progress_at;
};

enum class RelayVerdict { Keep, NoAnswer, TooFarBehind, NotFinishing };

struct RelayJudgement {
  RelayVerdict verdict = RelayVerdict::Keep;
  bool taken_now = false;  // its server was seen taking stream data for the first time
  double behind_s = 0.0;   // what the operator is shown (0 while its server has not answered)
};

RelayJudgement judge_relay(RelayTrack& track, const RelaySample& sample);

// Why a destination that the rules gave up (any verdict but Keep) is lost.
DestinationLoss verdict_loss(RelayVerdict verdict);

// What a relay's error output has told of its connection so far.
struct RelayEndSigns {
  bool certificate = false;     // its secure server's certificate was refused
  bool server_refused = false;  // its server answered with an error of its own (a refused key)
  bool unreachable = false;     // no connection to its server could be made
};
// Notes what one line of a relay's error output tells.
void note_relay_error_line(RelayEndSigns& signs, std::string_view line);
// Why a destination whose relay ended by itself is lost: what its relay said, else its server
// closed the connection (`taken`: after it had accepted or taken stream).
DestinationLoss relay_end_loss(const RelayEndSigns& signs, bool taken);

// Whether a destination's relay may be let finish once the stream has ended and all of it is
// sent: a relay whose input ends finishes and exits, and the system would go on sending what it
// still holds where nobody watches. So its server must have acknowledged all it was sent and be
// reading (at once where the system does not tell, `last_window` being none).
bool server_took_all_sent(const RelayTrack& track, const std::optional<PeerWindow>& last_window);

// Seconds of the stream's end a destination given up now misses, the stream having ended at
// `ended_at` with `queued_s` seconds of it still queued: from when its server last kept up, at
// least what was queued.
double missed_end_seconds(const RelayTrack& track, double ended_at, double queued_s);

}  // namespace vesperine
