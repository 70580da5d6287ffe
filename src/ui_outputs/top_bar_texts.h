// The labels and layout decisions of the top bar, as plain functions of their inputs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/settings.h"
#include "stream/encoder.h"

namespace vesperine {

// The bar is compact below 1440 points of width (strictly).
bool top_bar_is_compact(float available_width);

// Whether the sound block fits beside the action buttons, and in which form.
enum class SoundBlock { None, Compact, Full };
SoundBlock sound_block_form(float available_width, float actions_width);

// "09:05" below an hour, "1:02:03" from an hour on; negative counts as 0.
std::string format_running_seconds(double seconds);
// The running time of an encoder: now - start - finished pauses - the current pause.
std::string encoder_running_time(const EncoderState& state, double now);

// The stream's button: "END LIVE  mm:ss" with its running time once it is `live`,
// "CONNECTING…" before (while no server has taken the stream yet), "ENDING…" after (while its
// destinations are still sent what was queued for them).
std::string stream_button_label(bool live, const EncoderState& state, double now);

// "GO LIVE", or "GO LIVE (n)" with two or more usable destinations.
std::string go_live_label(const std::vector<Destination>& destinations);

// "END BREAK", "END BREAK  Starting now" or "END BREAK  01:06" (seconds rounded up).
std::string end_break_label(std::optional<double> ends_at, double now);

// The projector button's label and hover text: opening while the in-church window is closed,
// closing while it is open in any form.
struct ButtonTexts {
  const char* label;
  const char* hover;
};
ButtonTexts projector_button_texts(bool window_closed, bool compact);

}  // namespace vesperine
