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

// Two columns side by side: the preview (left) and the sources list (right), 12 apart.
void sources_panel(float left_width, App& app, float right_width);
// The panel as the central area shows it, `width` wide: the housekeeping below, a repaint
// for the next scan, and the two columns in the scroll area "sources".
void sources_area(App& app, float width);
// While the Cameras & screens panel is open: collects the camera fix job's result and starts an
// automatic camera and screen scan every 4 s (not without FFmpeg or in screenshot mode).
void sources_housekeeping(App& app, double now);
// The right column: the Find button, cameras, screens and windows, library pictures and
// videos as tiles two to a row, and what is on air now. A tile click selects the preview.
void sources_list(App& app, float width);
// Starts one discovery unless one runs; `manual` is remembered for the result's message.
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
