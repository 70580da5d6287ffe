/*
 * Turns encoder names into labels, rounds bit rates onto the slider's grid and applies a new
 * picture size. Only change_quality touches the app: it takes its numbers from quality_defaults
 * and gives them to the settings and the engine's canvas together, so the two stay in step.
 */
#include "ui_setup/quality_choices.h"

#include <algorithm>

#include "app/actions.h"
#include "app/app.h"

namespace vesperine {

std::string_view encoder_label(std::string_view name) {
  if (name == "libx264") return "Software (works on every computer)";
  if (name == "h264_videotoolbox") return "Apple hardware (Mac, light on the computer)";
  if (name == "h264_nvenc") return "NVIDIA graphics card";
  if (name == "h264_qsv") return "Intel Quick Sync";
  if (name == "h264_amf") return "AMD graphics card";
  if (name == "h264_vaapi") return "Linux hardware (VA-API)";
  return "Other";
}

std::vector<std::string> encoder_options(const std::vector<std::string>& encoders) {
  std::vector<std::string> offered;
  for (const std::string& name : encoders) {
    if (name != "h264_vaapi") offered.push_back(name);
  }
  return offered;
}

uint32_t snap_bitrate(int64_t kbps) {
  const int64_t clamped = std::clamp<int64_t>(kbps, kMinBitrateKbps, kMaxBitrateKbps);
  // Half a step is added before the integer division, so the result is the nearest step: 1630
  // gives (130 + 125) / 250 = 1 and so 1750, while 1620 gives 0 and so 1500.
  const int64_t steps = (clamped - kMinBitrateKbps + kBitrateStepKbps / 2) / kBitrateStepKbps;
  return static_cast<uint32_t>(kMinBitrateKbps + steps * kBitrateStepKbps);
}

QualityDefaults quality_defaults(Quality quality) {
  if (quality == Quality::Hd1080) return {6000, 1920, 1080};
  return {4000, 1280, 720};
}

void change_quality(App& app, Quality quality) {
  if (quality == app.settings.quality) return;
  if (app.stream || app.recording) {
    push_toast(app, std::string(kQualityBusyMessage), true);
    return;
  }
  const QualityDefaults d = quality_defaults(quality);
  app.settings.quality = quality;
  app.settings.bitrate_kbps = d.bitrate_kbps;
  app.engine->set_canvas_size(d.width, d.height);
}

}  // namespace vesperine
