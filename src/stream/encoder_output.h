// Reading FFmpeg's two output streams into an EncoderState: the "-progress" key=value lines on
// standard output and the warnings and errors on standard error (keys masked), and the
// operator's sentence when the encoder ends with a fault. Pure; the worker threads call these
// under the state lock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/subprocess.h"

namespace vesperine {

struct EncoderState;

// What stands in for a stream key in everything stored or shown.
inline constexpr std::string_view kMaskedKey = "\u2022\u2022\u2022\u2022";
// Keys shorter than this are left alone (masking two letters would garble every line).
inline constexpr size_t kMinMaskedKeyBytes = 4;

// Replaces every occurrence of each secret of 4 or more bytes with "••••".
std::string mask_secrets(std::string_view text, const std::vector<std::string>& secrets);

// One "-progress" line: "frame" (a count above 0 turns Starting into Live, unless the stream
// still awaits a destination), "fps" and "speed"; unreadable values count as 0. The bit rate is
// "total_size" over "out_time_us" (which follows it in every report), once "out_time_us" is at
// least 1 s; before that, or with either unknown, there is none (0). FFmpeg's own "bitrate",
// other keys and lines without "=" are ignored.
void apply_progress_line(EncoderState& state, std::string_view line);

// Stores one masked, non-empty error line, keeping the newest kEncoderLogLines lines.
void apply_log_line(EncoderState& state, std::string line);

// Splits error output into lines at "\n" or "\r"; each line is made valid UTF-8 and trimmed,
// blank ones are dropped.
class LogLineSplitter {
 public:
  void feed(std::string_view bytes, const std::function<void(std::string)>& on_line);
  void finish(const std::function<void(std::string)>& on_line);

 private:
  void flush(const std::function<void(std::string)>& on_line);
  std::string pending_;
};

// Takes the level tag ("[error] ", "[warning] "...) out of an error output line; true when
// the line is an error (error, fatal or panic).
bool take_log_level(std::string& line);

// The Failed text when FFmpeg ended with a fault: a plain sentence when the sound input never
// connected, when FFmpeg was ended by a signal (`exit`; absent when unknown) or when it wrote no
// error line of its own; otherwise its newest error line.
std::string encoder_failure_text(const EncoderState& state, const std::optional<ExitStatus>& exit,
                                 std::string_view last_error);

}  // namespace vesperine
