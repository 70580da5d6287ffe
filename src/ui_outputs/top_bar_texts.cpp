/*
 * Works out the top bar's labels and layout choices from its arguments alone; the caller passes in
 * the current time, so equal inputs give equal texts. Both encoder clocks go through
 * encoder_running_time and format_running_seconds.
 */
#include "ui_outputs/top_bar_texts.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "stream/destinations.h"
#include "util/numeric.h"

namespace vesperine {

bool top_bar_is_compact(float available_width) { return available_width < 1440.0f; }

SoundBlock sound_block_form(float available_width, float actions_width) {
  const float room = available_width - actions_width - 12.0f;
  // Exactly 120 points is still too little, and the negated test also turns away NaN. From 235
  // points on the block is full.
  if (!(room > 120.0f)) return SoundBlock::None;
  return room < 235.0f ? SoundBlock::Compact : SoundBlock::Full;
}

std::string format_running_seconds(double seconds) {
  // Rounds down: 3599.9 reads "59:59" and 3600 reads "1:00:00".
  const int64_t s = saturate_cast<int64_t>(std::floor(std::max(seconds, 0.0)));
  if (s < 3600) return fmt::format("{:02}:{:02}", s / 60, s % 60);
  return fmt::format("{}:{:02}:{:02}", s / 3600, (s / 60) % 60, s % 60);
}

std::string encoder_running_time(const EncoderState& state, double now) {
  // Started at 100, 20 s of finished pauses, paused since 190: at 200 this is 80 - 10 = 70, shown
  // as "01:10".
  double t = now - state.started_at - state.paused_total;
  if (state.paused_since) t -= now - *state.paused_since;
  return format_running_seconds(t);
}

std::string stream_button_label(bool live, const EncoderState& state, double now) {
  // Tested before `live`, so an encoder that no longer runs reads as ending even if it was on air.
  if (!state.status.is_running()) return "ENDING…";
  if (!live) return "CONNECTING…";
  return "END LIVE  " + encoder_running_time(state, now);
}

std::string go_live_label(const std::vector<Destination>& destinations) {
  const auto usable = std::count_if(destinations.begin(), destinations.end(), destination_is_usable);
  return usable >= 2 ? fmt::format("GO LIVE ({})", usable) : std::string("GO LIVE");
}

std::string end_break_label(std::optional<double> ends_at, double now) {
  if (!ends_at) return "END BREAK";
  const double remaining = *ends_at - now;
  if (!(remaining > 0)) return "END BREAK  Starting now";
  // Rounding up keeps "00:00" from showing while time remains: 0.3 s reads "00:01". Minutes run
  // past 59, so an hour reads "60:00".
  const int64_t s = saturate_cast<int64_t>(std::ceil(remaining));
  return fmt::format("END BREAK  {:02}:{:02}", s / 60, s % 60);
}

// The returned pointers refer to string literals, so they stay valid for the whole program.
ButtonTexts projector_button_texts(bool window_closed, bool compact) {
  if (window_closed) {
    return {compact ? "Projector" : "Open projector",
            "Show the church screen full screen on the projector or TV. Right-click a preview for more choices."};
  }
  return {compact ? "Close proj." : "Close projector",
          "Take the church screen off the projector or TV and close its window"};
}

}  // namespace vesperine
