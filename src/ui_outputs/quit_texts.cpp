/*
 * Builds the wording of a quit from plain values, without touching App: a heading for each reason
 * to wait, and the lines naming what was given up.
 */
#include "ui_outputs/quit_texts.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "util/wording.h"

namespace vesperine {

const char* quit_heading(QuitWait wait) {
  switch (wait) {
    case QuitWait::StreamEnd: return "Vesperine quits once the end of the stream is sent";
    case QuitWait::GivenUp: return "Quitting now";
    case QuitWait::RecordingSaved: return "Vesperine quits once the recording is saved";
    case QuitWait::Other: break;
  }
  return "Quitting…";
}

std::vector<std::string> given_up_lines(const std::vector<float>& sending_last_s,
                                        const std::vector<std::string>& names,
                                        const std::vector<uint32_t>& failed) {
  std::vector<std::string> lines;
  std::vector<std::string> unconfirmed;
  for (size_t i = 0; i < names.size(); ++i) {
    if (std::find(failed.begin(), failed.end(), i) != failed.end()) continue;
    // A destination without an entry counts as having nothing left, so it lands among the
    // unconfirmed.
    const float left = i < sending_last_s.size() ? sending_last_s[i] : 0.0f;
    if (left >= 0.5f) {
      // Rounding up never understates the loss: 11.2 s reads as 12, and 0.5 s as 1.
      lines.push_back(fmt::format("Quit without sending the last {:.0f} s to {}", std::ceil(left), names[i]));
    } else {
      unconfirmed.push_back(names[i]);
    }
  }
  // Unconfirmed names are used only when no destination had a line. With 11.2 s and 0.3 s left,
  // just the first is mentioned; if all had failed, the result is empty.
  if (lines.empty() && !unconfirmed.empty()) {
    lines.push_back(join_names(unconfirmed) + " may have missed the very end of the stream");
  }
  return lines;
}

}  // namespace vesperine
