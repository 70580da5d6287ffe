#include "stream/encoder_output.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "stream/destinations.h"
#include "stream/encoder.h"
#include "util/numeric.h"
#include "util/text.h"

namespace vesperine {

namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
}

float parse_rate(std::string_view value) {
  const auto parsed = parse_float(trim(value));
  return parsed && std::isfinite(*parsed) ? *parsed : 0.0f;
}

std::string_view strip_trailing(std::string_view value, std::string_view suffix) {
  while (value.size() >= suffix.size() && value.substr(value.size() - suffix.size()) == suffix) {
    value.remove_suffix(suffix.size());
  }
  return value;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool any_line_contains(const EncoderState& state, std::string_view needle) {
  return std::any_of(state.log.begin(), state.log.end(), [&](const std::string& line) {
    return ascii_lower(line).find(needle) != std::string::npos;
  });
}

// "A", "A or B", "A, B or C".
std::string join_names(const std::vector<std::string>& names, std::string_view last_joint) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? fmt::format(" {} ", last_joint) : ", ";
    out += names[i];
  }
  return out;
}

// True when the log shows that the stream could not be delivered to its destinations (rather
// than, say, the video encoder failing to open).
bool destinations_failed(const EncoderState& state, size_t destination_count) {
  if (any_line_contains(state, "all tee outputs failed")) return true;
  if (destination_count != 1) return false;
  // With one destination FFmpeg names its URL in the failure ("rtmp://host/app/••••: Connection
  // refused", "Error writing trailer of rtmps://...") or reports the failed packet write.
  return any_line_contains(state, "rtmp://") || any_line_contains(state, "rtmps://") ||
         any_line_contains(state, "av_interleaved_write_frame()");
}

}  // namespace

std::string mask_secrets(std::string_view text, const std::vector<std::string>& secrets) {
  std::string out(text);
  for (const auto& secret : secrets) {
    if (secret.size() < kMinMaskedKeyBytes) continue;
    replace_all(out, secret, kMaskedKey);
    const std::string escaped = escape_tee_slave(secret);
    if (escaped != secret) replace_all(out, escaped, kMaskedKey);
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
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (!digits.empty() && digits.front() != '+' && digits.front() != '-') {
      if (auto frames = parse_uint64(digits)) state.frames = *frames;
    }
    if (state.frames > 0 && state.status.kind == EncoderStatus::Kind::Starting) {
      state.status = {EncoderStatus::Kind::Live, {}};
    }
  } else if (key == "fps") {
    state.fps = parse_rate(value);
  } else if (key == "bitrate") {
    state.kbps = parse_rate(strip_trailing(value, "kbits/s"));
  } else if (key == "speed") {
    state.speed = parse_rate(strip_trailing(value, "x"));
  }
}

std::optional<uint32_t> failed_slave_number(std::string_view line) {
  constexpr std::string_view kMarker = "Slave muxer #";
  const size_t at = line.find(kMarker);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(at + kMarker.size());
  size_t n = 0;
  while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
  if (n == 0) return std::nullopt;
  const auto number = parse_uint64(rest.substr(0, n));
  if (!number || *number > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(*number);
}

void apply_log_line(EncoderState& state, std::string line, size_t destination_count) {
  auto note_failed = [&](uint32_t slave) {
    if (std::find(state.failed.begin(), state.failed.end(), slave) == state.failed.end()) {
      state.failed.push_back(slave);
    }
  };
  if (auto slave = failed_slave_number(line)) note_failed(*slave);
  // FFmpeg names every failed slave but the last one; the last is implied by this line.
  if (line.find("All tee outputs failed") != std::string::npos) {
    for (size_t i = 0; i < destination_count; ++i) note_failed(static_cast<uint32_t>(i));
  }
  state.log.push_back(std::move(line));
  while (state.log.size() > kEncoderLogLines) state.log.pop_front();
}

void LogLineSplitter::feed(std::string_view bytes,
                           const std::function<void(std::string)>& on_line) {
  for (char c : bytes) {
    if (c == '\n' || c == '\r') {
      flush(on_line);
    } else {
      pending_ += c;
    }
  }
}

void LogLineSplitter::finish(const std::function<void(std::string)>& on_line) { flush(on_line); }

void LogLineSplitter::flush(const std::function<void(std::string)>& on_line) {
  if (pending_.empty()) return;
  const std::string text = utf8_lossy(pending_);
  pending_.clear();
  const std::string_view trimmed = trim(text);
  if (!trimmed.empty()) on_line(std::string(trimmed));
}

std::string encoder_failure_text(const EncoderState& state,
                                 const std::vector<std::string>& dest_names) {
  if (!dest_names.empty() && destinations_failed(state, dest_names.size())) {
    if (any_line_contains(state, "certificate")) {
      return fmt::format(
          "The secure connection to {} could not be verified, so nothing was sent. Check the "
          "server address in Stream setup and that this computer's date and time are right, "
          "then go live again.",
          join_names(dest_names, "and"));
    }
    if (state.status.kind == EncoderStatus::Kind::Live || state.frames > 0) {
      return fmt::format(
          "The connection to {} was lost. Check the internet connection, then go live again.",
          join_names(dest_names, "and"));
    }
    return fmt::format(
        "Could not connect to {}. Check the internet connection and the server address and "
        "stream key in Stream setup, then go live again.",
        join_names(dest_names, "or"));
  }
  if (any_line_contains(state, "listen_timeout")) return "The encoder did not open its sound input";
  if (!state.log.empty()) return state.log.back();
  return "The encoder stopped";
}

}  // namespace vesperine
