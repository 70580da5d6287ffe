#include "media/ffmpeg_probe.h"

namespace vesperine {

// First landing: nothing found yet.
std::optional<ProbeResult> probe_ffmpeg(const std::string&) { return std::nullopt; }

std::vector<std::string> ffmpeg_candidate_paths() { return {}; }

std::optional<FfmpegInfo> find_ffmpeg(const std::string& configured) {
  return find_ffmpeg(configured, ffmpeg_candidate_paths());
}

std::optional<FfmpegInfo> find_ffmpeg(const std::string&, const std::vector<std::string>&) {
  return std::nullopt;
}

}  // namespace vesperine
