// The texts of the status line, built from plain values so they can be checked as tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesperine {

inline constexpr std::string_view kFfmpegMissingLink =
    "FFmpeg not found: streaming, recording, video and music are off. Click to set up.";
// While FFmpeg is looked for (at start, or after "Look again" when none was found).
inline constexpr std::string_view kFfmpegSearching = "Looking for FFmpeg…";
inline constexpr std::string_view kKeyHint = "→ next  ← back  B black  Esc clear";

// "FFmpeg ready (7.1)" from a version line "ffmpeg version 7.1 ..." (its third word; empty
// brackets when the line has fewer words).
std::string ffmpeg_ready_text(std::string_view version);

// "1280×720 · 30 fps · draw 3.5 ms".
std::string stats_text(uint32_t width, uint32_t height, float fps, float draw_ms);

struct StreamLine {
  std::string text;
  bool amber = false;  // a destination is lost or behind
};
// A destination further behind than this is named on the line.
inline constexpr float kShownBehindSeconds = 3.0f;
// On air: "Live on A and B{ · N kbps} · {speed}x{ · N dropped}{ · lost: C}{ · A N s behind}...",
// naming only the destinations not lost; while connecting: "Connecting to A and B…" with the
// same tail but no rate or speed. Failed indices beyond the destination names are skipped;
// `behind_s` holds each destination's seconds behind, by number.
StreamLine stream_status_text(bool live, float kbps, float speed, uint64_t dropped_frames,
                              uint64_t dropped_sound, const std::vector<uint32_t>& failed,
                              const std::vector<std::string>& dest_names,
                              const std::vector<float>& behind_s = {});

// "Not live: {why}" for a stream that failed to start or stopped by itself.
std::string not_live_text(std::string_view why);

// The first `count` characters (code points, not bytes) of a UTF-8 text.
std::string first_characters(std::string_view text, size_t count);

// "Media: {message}" with the first 90 characters of the message; empty when there is none.
std::string media_problem_text(const std::optional<std::string>& message);

}  // namespace vesperine
