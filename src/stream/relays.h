// The live stream's destinations, each behind its own relay FFmpeg.
//
// The encoder sends one FLV stream to a loopback listener; the relay thread ("enc-relay",
// started by start_encoder) accepts it and copies every byte to one relay process per
// destination, which publishes it unchanged. Each relay has its own queue and is written
// without waiting, so a destination that connects slowly, stalls or dies never holds up the
// others.
//
// A destination whose server stops taking the stream keeps its place: its stream waits in its
// queue, and when the server reads again it gets all of it. How far behind each destination is
// goes into EncoderState::behind_s: the age of the oldest stream its queue holds, or, where the
// system tells (peer_window.h), how long its server has not kept up with reading, whichever is
// more, since the buffers in front of a stalled server hide the stall for seconds. The live
// stream stays Starting until a destination's server has taken stream data (acknowledged it,
// where the system tells).
//
// A destination is given up (its relay killed, its number added to EncoderState::failed and why
// to EncoderState::failed_why) when its relay ends, or when relay_rules.h says so: its server has
// not answered, or it fell too far behind. Why is decided here, where it is known: by the rule
// that gave it up, or by what the relay that ended said of its connection. When every destination is lost the encoder fails with a plain sentence. No destination
// is ever connected again.
//
// When the encoder's stream ends (END LIVE), each destination still gets all that is queued for
// it, under the same rules, so one that is behind is not cut off before the end of the service
// (at most the backlog limit from when its server last read); meanwhile EncoderState::sending_last_s
// tells how much each still has to send. One given up then is noted in EncoderState::missed_end.
//
// Locks: the thread takes the state lock alone, for one step at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "stream/encoder_workers.h"
#include "stream/relay_rules.h"

namespace vesperine {

struct RelayJob {
  std::string ffmpeg_path;
  std::vector<std::string> names;                      // index N is destination number N
  std::vector<std::vector<std::string>> output_args;  // per destination, same order
  std::vector<std::string> secrets;                    // masked in every stored line
  uint32_t video_kbps = 0;                             // the stream's video bit rate
};

// Accepts the encoder's connection on `listener` (giving up once the encoder stops running),
// starts the relays and feeds them until the encoder's stream ends; then lets them send what
// they still hold, finish, and reaps them.
void encoder_relay_thread(RelayJob job, UniqueFd listener,
                          std::shared_ptr<SharedEncoderState> state);

}  // namespace vesperine
