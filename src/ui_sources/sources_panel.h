// The Cameras & screens panel, the camera and screen discovery and the capture chooser.
// UI thread only (the discovery runs on a worker).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/displays.h"
#include "media/capture_frame.h"

namespace vesperine {

struct App;

void sources_panel(float left_width, App& app, float right_width);
void start_device_scan(App& app, bool manual);
// Every step-th pixel of the frame in both directions (step 0 counts as 1), alpha 255.
struct Thumb {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};
Thumb frame_thumbnail(const CaptureFrame& frame, uint32_t step);
// The body of the "Choose what to capture" window.
void capture_chooser_window(bool& refresh, const std::vector<CaptureTarget>& targets, const std::string& hint,
                            std::string& filter, std::optional<CaptureTarget>& picked);

}  // namespace vesperine
