// The "Quality & FFmpeg" tab's rules: encoder names and their labels, the bit rate slider's
// steps, and changing the picture size. UI thread for change_quality; the rest is pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/enums.h"

namespace vesperine {

struct App;

// "Software (works on every computer)" for "libx264" and so on; "Other" for unknown names.
std::string_view encoder_label(std::string_view name);
// The encoder names offered: FFmpeg's in its order, without "h264_vaapi" (the encoder's
// command line has no VA-API device set-up).
std::vector<std::string> encoder_options(const std::vector<std::string>& encoders);

inline constexpr uint32_t kMinBitrateKbps = 1500;
inline constexpr uint32_t kMaxBitrateKbps = 9000;
inline constexpr uint32_t kBitrateStepKbps = 250;
// The slider's value: within 1500-9000 kbps, on a step of 250.
uint32_t snap_bitrate(int64_t kbps);

struct QualityDefaults {
  uint32_t bitrate_kbps;
  uint32_t width;
  uint32_t height;
};
QualityDefaults quality_defaults(Quality quality);

inline constexpr std::string_view kQualityBusyMessage = "Stop the stream and recording before changing the picture size";
// The picture-size radio: refused with an error toast while the stream or a recording runs;
// otherwise sets the quality, its default bit rate and the compositor's frame size.
void change_quality(App& app, Quality quality);

}  // namespace vesperine
