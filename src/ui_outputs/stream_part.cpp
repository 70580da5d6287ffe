/*
 * Chooses the one message about the stream by testing App in order of priority: a current stream,
 * then a stored reason for stopping, then a stream still ending, else nothing. It only reads App
 * and leaves the wording to the text functions.
 */
#include "ui_outputs/stream_part.h"

#include "app/actions.h"
#include "app/app.h"
#include "ui_outputs/ending_texts.h"
#include "ui_outputs/status_texts.h"

namespace vesperine {

std::optional<StreamPart> stream_part(const App& app) {
  if (app.stream) {
    // One copy supplies the rate, speed, failures and delays, so these figures belong to the same
    // moment; the two drop counters are loaded separately.
    const EncoderState state = app.stream->state_copy();
    const bool live = stream_is_live(app);
    const StreamLine line =
        stream_status_text(live, state.kbps, state.speed, app.stream->dropped_frames->load(),
                           app.stream->dropped_sound->load(), state.failed, app.stream->dest_names, state.behind_s);
    return StreamPart{live, line.amber ? StreamPart::Tone::Amber : StreamPart::Tone::Muted, line.text, {}};
  }
  // Why it stopped outweighs the end its destinations may still be sent.
  if (app.stream_stopped_why) {
    const bool recording = app.recording && app.recording->is_running();
    return StreamPart{false, StreamPart::Tone::Error, not_live_text(*app.stream_stopped_why),
                      recording ? std::string(kRecordingGoesOn) : std::string()};
  }
  if (app.ending_stream) {
    return StreamPart{false, StreamPart::Tone::Muted,
                      ending_stream_text(app.ending_stream->state_copy().sending_last_s, app.ending_stream->dest_names),
                      {}};
  }
  return std::nullopt;
}

}  // namespace vesperine
