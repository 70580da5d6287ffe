/*
 * Turns the text FFmpeg writes while it runs into fields of an EncoderState, and the way it ended
 * into one sentence. Progress lines go straight to apply_progress_line, which carries total_size
 * from one line to a later one to work out the bit rate. Error bytes pass through LogLineSplitter,
 * then take_log_level, mask_secrets and apply_log_line, in that order, so the tag is off and the
 * keys are hidden before a line is stored. encoder_failure_text reads that stored log back, so the
 * last lines must have been applied before it is called.
 */
#include "stream/encoder_output.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "stream/encoder.h"
#include "util/numeric.h"
#include "util/text.h"

namespace vesperine {

namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  size_t pos = 0;
  // The search goes on behind the inserted text, so a replacement that itself contains `from`
  // cannot loop forever.
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
}

float parse_rate(std::string_view value) {
  const auto parsed = parse_float(trim(value));
  // Unreadable text, infinity and NaN all give 0, so the stored fps and speed stay finite.
  return parsed && std::isfinite(*parsed) ? *parsed : 0.0f;
}

std::string_view strip_trailing(std::string_view value, std::string_view suffix) {
  // `suffix` must not be empty, as an empty one would match forever. "1.02x" with "x" gives
  // "1.02", which parse_rate can read.
  while (value.size() >= suffix.size() && value.substr(value.size() - suffix.size()) == suffix) {
    value.remove_suffix(suffix.size());
  }
  return value;
}

// The stream time a rate worked out from size and time needs.
constexpr uint64_t kRateFromSizeAfterUs = 1'000'000;

}  // namespace

std::string mask_secrets(std::string_view text, const std::vector<std::string>& secrets) {
  std::string out(text);
  for (const auto& secret : secrets) {
    if (secret.size() < kMinMaskedKeyBytes) continue;
    replace_all(out, secret, kMaskedKey);
  }
  return out;
}

void apply_progress_line(EncoderState& state, std::string_view line) {
  line = trim(line);
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return;
  const std::string_view key = line.substr(0, eq);
  const std::string_view value = trim(line.substr(eq + 1));
  if (key == "frame") {
    std::string_view digits = value;
    // One leading '+' is dropped, so "+12" reads as 12; a second sign, as in "+-5", is turned
    // away. An unreadable count leaves the last one standing.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (!digits.empty() && digits.front() != '+' && digits.front() != '-') {
      if (auto frames = parse_uint64(digits)) state.frames = *frames;
    }
    // Only Starting moves on to Live: a late frame line must not revive an encoder that is
    // stopping or has failed.
    if (state.frames > 0 && state.status.kind == EncoderStatus::Kind::Starting &&
        !state.awaits_destination) {
      state.status = {EncoderStatus::Kind::Live, {}};
    }
  } else if (key == "fps") {
    state.fps = parse_rate(value);
  } else if (key == "total_size") {
    // Kept for the out_time_us line that follows; a 0 here makes that line report no bit rate.
    state.total_size = parse_uint64(value).value_or(0);
  } else if (key == "out_time_us") {
    // FFmpeg's own "bitrate" is the same quotient taken from the first tenth of a second on,
    // when the stream's header and first key frame over a few frames' time read as many
    // megabits a second; the figure shown waits for a second of stream.
    const auto out_time_us = parse_uint64(value);
    // Both figures count from the start of the stream, so this is an average: 750,000 bytes over
    // 2,000,000 us give 750,000 * 8000 / 2,000,000 = 3000 kbps.
    if (state.total_size > 0 && out_time_us && *out_time_us >= kRateFromSizeAfterUs) {
      // bytes * 8 / seconds / 1000
      state.kbps = static_cast<float>(static_cast<double>(state.total_size) * 8000.0 /
                                      static_cast<double>(*out_time_us));
    } else {
      state.kbps = 0.0f;
    }
  } else if (key == "speed") {
    state.speed = parse_rate(strip_trailing(value, "x"));
  }
}

void apply_log_line(EncoderState& state, std::string line) {
  state.log.push_back(std::move(line));
  while (state.log.size() > kEncoderLogLines) state.log.pop_front();
}

void LogLineSplitter::feed(std::string_view bytes,
                           const std::function<void(std::string)>& on_line) {
  // Bytes after the last line break wait in pending_ for the next call, so a line or a UTF-8
  // character cut in two by a read is whole again before it is decoded.
  for (char c : bytes) {
    if (c == '\n' || c == '\r') {
      // An "\r\n" pair flushes twice; the second flush finds nothing pending and does nothing.
      flush(on_line);
    } else {
      pending_ += c;
    }
  }
}

// Hands over a last line that had no line break, which would otherwise stay in pending_.
void LogLineSplitter::finish(const std::function<void(std::string)>& on_line) { flush(on_line); }

void LogLineSplitter::flush(const std::function<void(std::string)>& on_line) {
  if (pending_.empty()) return;
  const std::string text = utf8_lossy(pending_);
  pending_.clear();
  const std::string_view trimmed = trim(text);
  if (!trimmed.empty()) on_line(std::string(trimmed));
}

bool take_log_level(std::string& line) {
  static constexpr std::array<std::pair<std::string_view, bool>, 8> kTags = {{
      {"[panic] ", true},
      {"[fatal] ", true},
      {"[error] ", true},
      {"[warning] ", false},
      {"[info] ", false},
      {"[verbose] ", false},
      {"[debug] ", false},
      {"[trace] ", false},
  }};
  for (const auto& [tag, error] : kTags) {
    const size_t at = line.find(tag);
    // The tag comes first, or right after the "[name @ 0x...] " of the part that wrote it.
    if (at == std::string::npos) continue;
    // A tag inside the message does not count: in "cannot read [error] file" the two characters
    // before it are "d ", not "] ". The test for at < 2 keeps at - 2 from wrapping below zero.
    if (at > 0 && (at < 2 || line.compare(at - 2, 2, "] ") != 0)) continue;
    line.erase(at, tag.size());
    return error;
  }
  return false;
}

std::string encoder_failure_text(const EncoderState& state, const std::optional<ExitStatus>& exit,
                                 std::string_view last_error) {
  // Looked for first, so this sentence wins over the signal text and the newest error line. Only
  // lines still held in the log are searched.
  const bool no_sound_input = std::any_of(state.log.begin(), state.log.end(), [](const auto& line) {
    return line.find("listen_timeout") != std::string::npos;
  });
  if (no_sound_input) return "The encoder did not open its sound input";
  // An unknown exit skips this and falls through to FFmpeg's own words.
  if (exit && !exit->exited) {
    return "The encoder (FFmpeg) was closed from outside Vesperine. Start again, and if it "
           "keeps happening, restart the computer";
  }
  if (!last_error.empty()) return std::string(last_error);
  return "The encoder (FFmpeg) ended without saying why. Start again, and if it keeps "
         "happening, restart the computer";
}

}  // namespace vesperine
