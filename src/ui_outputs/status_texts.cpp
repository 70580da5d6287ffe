/*
 * Builds the finished strings of the status line from plain values, with no shared state and no
 * calls into the engine. In stream_status_text each optional piece carries its own leading " · ",
 * so the pieces can be joined in a fixed order and one that is absent leaves no stray separator
 * behind.
 */
#include "ui_outputs/status_texts.h"

#include <fmt/format.h>

#include <algorithm>

#include "util/text.h"
#include "util/wording.h"

namespace vesperine {

namespace {

// Plain comparisons do not depend on the locale and stay defined for the negative char values that
// UTF-8 bytes can have, unlike std::isspace.
bool is_space_byte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::string ffmpeg_ready_text(std::string_view version) {
  std::vector<std::string_view> words;
  size_t i = 0;
  // Stops once the third word is found, so the rest of a long version line is never scanned.
  while (i < version.size() && words.size() < 3) {
    while (i < version.size() && is_space_byte(version[i])) ++i;
    const size_t start = i;
    while (i < version.size() && !is_space_byte(version[i])) ++i;
    // Trailing white space leaves i equal to start, and no empty word is counted.
    if (i > start) words.push_back(version.substr(start, i - start));
  }
  return fmt::format("FFmpeg ready ({})", words.size() >= 3 ? words[2] : std::string_view());
}

std::string stats_text(uint32_t width, uint32_t height, float fps, float draw_ms) {
  return fmt::format("{}×{} · {:.0f} fps · draw {:.1f} ms", width, height, fps, draw_ms);
}

StreamLine stream_status_text(bool live, float kbps, float speed, uint64_t dropped_frames,
                              uint64_t dropped_sound, const std::vector<uint32_t>& failed,
                              const std::vector<std::string>& dest_names,
                              const std::vector<float>& behind_s) {
  std::vector<std::string> lost_names;
  // Lost names follow the order of `failed`, kept names the order of the destinations.
  for (uint32_t index : failed) {
    if (index < dest_names.size()) lost_names.push_back(dest_names[index]);
  }
  std::vector<std::string> kept_names;
  for (size_t i = 0; i < dest_names.size(); ++i) {
    if (std::find(failed.begin(), failed.end(), i) == failed.end()) kept_names.push_back(dest_names[i]);
  }
  const std::string head = live ? fmt::format("Live on {}", join_names(kept_names))
                                : fmt::format("Connecting to {}…", join_names(kept_names));
  const std::string lost = lost_names.empty() ? std::string() : " · lost: " + join_names(lost_names);
  const uint64_t dropped_total = dropped_frames + dropped_sound;
  const std::string dropped = dropped_total != 0 ? fmt::format(" · {} dropped", dropped_total) : std::string();
  const std::string rate = kbps > 0 ? fmt::format(" · {:.0f} kbps", kbps) : std::string();
  // `rate` already begins with a separator: 4500 and 1.0 give " · 4500 kbps · 1.00x", while a rate
  // of 0 leaves just " · 1.00x".
  const std::string figures = live ? fmt::format("{} · {:.2f}x", rate, speed) : std::string();
  std::string behind;
  for (size_t i = 0; i < behind_s.size() && i < dest_names.size(); ++i) {
    if (behind_s[i] > kShownBehindSeconds) {
      // The cast cuts off the fraction, so 3.9 reads "3 s behind".
      behind += fmt::format(" · {} {} s behind", dest_names[i], static_cast<uint64_t>(behind_s[i]));
    }
  }
  // Dropped frames or sound alone do not turn the line amber.
  return {fmt::format("{}{}{}{}{}", head, figures, dropped, lost, behind),
          !lost_names.empty() || !behind.empty()};
}

std::string not_live_text(std::string_view why) { return fmt::format("Not live: {}", why); }

std::string first_characters(std::string_view text, size_t count) {
  // pos moves by whole characters, so the cut never falls inside one that utf8_next stepped over.
  size_t pos = 0;
  for (size_t n = 0; n < count && pos < text.size(); ++n) utf8_next(text, pos);
  return std::string(text.substr(0, pos));
}

std::string media_problem_text(const std::optional<std::string>& message) {
  if (!message) return {};
  return "Media: " + first_characters(*message, 90);
}

}  // namespace vesperine
