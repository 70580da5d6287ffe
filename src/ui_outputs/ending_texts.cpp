/*
 * Builds the operator's texts for a stream that has ended, from plain values and without touching
 * app state.
 */
#include "ui_outputs/ending_texts.h"

#include <fmt/format.h>

#include <cmath>

namespace vesperine {

// names.size() stands for nothing found. Remaining times 0, 3.2 and 11.4 pick the third name and
// read "12 s"; on a tie the earlier one stays.
std::string ending_stream_text(const std::vector<float>& sending_last_s, const std::vector<std::string>& names) {
  size_t most = names.size();
  for (size_t i = 0; i < sending_last_s.size() && i < names.size(); ++i) {
    if (sending_last_s[i] > 0.0f && (most == names.size() || sending_last_s[i] > sending_last_s[most])) most = i;
  }
  if (most == names.size()) return "Ending the live stream…";
  return fmt::format("Sending the last {:.0f} s to {}", std::ceil(sending_last_s[most]), names[most]);
}

std::string missed_end_text(const MissedEnd& missed) {
  // A wait of 0.3 s would otherwise round up to "1 s".
  if (missed.seconds < 0.5) {
    return fmt::format(
        "{} may have missed the very end of the stream: its server had not confirmed getting it when Vesperine "
        "stopped waiting.",
        missed.name);
  }
  return fmt::format(
      "{} may have missed up to the last {:.0f} s of the stream: its server had not confirmed getting them when "
      "Vesperine stopped waiting.",
      missed.name, std::ceil(missed.seconds));
}

}  // namespace vesperine
