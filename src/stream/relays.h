// The live stream's destinations, each behind its own relay FFmpeg.
//
// The encoder sends one FLV stream to a loopback listener; the relay thread ("enc-relay",
// started by start_encoder) accepts it and copies every byte to one relay process per
// destination, which publishes it unchanged. Each relay has its own queue and is written
// without waiting, so a destination that connects slowly, stalls or dies never holds up the
// others. A destination is given up (its relay killed, its number added to
// EncoderState::failed) when its relay ends (a server that never answers: after the relay's
// own I/O time-out), when its server has read nothing of the stream for kRelayStallSeconds
// (where the system tells, peer_window.h), when the relay has taken nothing for
// kRelayStallSeconds since it connected, or when it falls kRelayBacklogSeconds behind. When
// every destination is lost the encoder fails with a plain sentence. No destination is ever
// connected again.
//
// Locks: the thread takes the state lock alone, for one step at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "stream/encoder_workers.h"

namespace vesperine {

// How long a connected destination's server may read nothing, or its relay take nothing,
// while stream data waits for it. Where the server's reading cannot be seen, the buffers in
// front of a stalled server take several seconds of stream first: the server's own receive
// buffer (on 127.0.0.1 about 5 s of stream, more on a busy machine), the relay's send buffer
// (about a second) and its small input pipe.
inline constexpr double kRelayStallSeconds = 4.0;
// How far behind the encoder a destination may fall (slow, or still connecting) before it is
// given up; also bounds the memory it holds.
inline constexpr double kRelayBacklogSeconds = 20.0;

struct RelayJob {
  std::string ffmpeg_path;
  std::vector<std::string> names;                      // index N is destination number N
  std::vector<std::vector<std::string>> output_args;  // per destination, same order
  std::vector<std::string> secrets;                    // masked in every stored line
  uint32_t video_kbps = 0;                             // the stream's video bit rate
};

// Accepts the encoder's connection on `listener` (giving up once the encoder stops running),
// starts the relays and feeds them until the encoder's stream ends; then lets them finish and
// reaps them.
void encoder_relay_thread(RelayJob job, UniqueFd listener,
                          std::shared_ptr<SharedEncoderState> state);

}  // namespace vesperine
