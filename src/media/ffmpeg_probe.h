// Finding the FFmpeg executable and testing what it can do.
// Threads: blocking (runs up to four short child processes per candidate); called on the UI
// thread at start and when the operator asks to look again.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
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

// Listing parsers (pure): the H.264 encoders named as the second word of a line, in
// kH264Encoders order; the device names of the lines whose first word starts with "D".
std::vector<std::string> parse_encoder_listing(std::string_view output);
std::set<std::string> parse_device_listing(std::string_view output);
// 4 when the devices include v4l2 and x11grab, 2 for libx264, 1 for -stats_period.
unsigned capability_score(const std::set<std::string>& devices, const FfmpegInfo& info);
// Whether a one-frame encode with this encoder succeeds.
bool trial_encode(const std::string& path, const std::string& encoder);

// The places searched after the configured path, in order.
std::vector<std::string> ffmpeg_candidate_paths();

// The configured path (trimmed) wins when it probes; otherwise the best-scoring candidate
// (earlier on ties, one probe per canonical file). None when nothing answers. The winner's
// encoders other than libx264 are kept only when a trial encode with them succeeds.
std::optional<FfmpegInfo> find_ffmpeg(const std::string& configured);
std::optional<FfmpegInfo> find_ffmpeg(const std::string& configured,
                                      const std::vector<std::string>& candidates);

}  // namespace vesperine
