// Finding the FFmpeg executable and testing what it can do.
// Threads: blocking (runs up to four short child processes per candidate); called on the UI
// thread at start and when the operator asks to look again.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vesperine {

struct FfmpegInfo {
  std::string path;                   // as probed (not canonicalised)
  std::string version;                // first line of "-version", may be empty
  std::vector<std::string> encoders;  // H.264 encoders offered, in kH264Encoders order
  bool stats_period = false;          // accepts "-stats_period"
};

// The H.264 encoder names looked for, in this order.
inline const std::vector<std::string> kH264Encoders = {
    "libx264", "h264_videotoolbox", "h264_nvenc", "h264_qsv", "h264_amf", "h264_vaapi"};

struct ProbeResult {
  FfmpegInfo info;
  unsigned score = 0;  // 4 screen and camera capture, 2 libx264, 1 -stats_period
};

// None when `path` is no regular file or "-version" does not succeed.
std::optional<ProbeResult> probe_ffmpeg(const std::string& path);

// The places searched after the configured path, in order.
std::vector<std::string> ffmpeg_candidate_paths();

// The configured path (trimmed) wins when it probes; otherwise the best-scoring candidate
// (earlier on ties, one probe per canonical file). None when nothing answers.
std::optional<FfmpegInfo> find_ffmpeg(const std::string& configured);
std::optional<FfmpegInfo> find_ffmpeg(const std::string& configured,
                                      const std::vector<std::string>& candidates);

}  // namespace vesperine
