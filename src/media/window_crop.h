// Cutting a window out of its screen's frame, fitted on black into 1280x720.
// Threads: pure.
#pragma once

#include "media/capture_frame.h"
#include "media/source_keys.h"

namespace vesperine {

inline constexpr uint32_t kWindowCropWidth = 1280;
inline constexpr uint32_t kWindowCropHeight = 720;

// The window's rectangle of `crop` in `screen` (the screen scaled to fit and centred, as the
// capture filter made it), scaled bilinearly to fit 1280x720 on opaque black. `screen` must be
// at least 2x2 pixels.
CaptureFramePtr cut_window_crop(const CaptureFrame& screen, const WindowCrop& crop);

}  // namespace vesperine
