/*
 * Shrinks a captured frame by keeping one pixel of each `step` by `step` block, without averaging,
 * and makes it opaque.
 */
#include "ui_sources/sources_panel.h"

namespace vesperine {

Thumb frame_thumbnail(const CaptureFrame& frame, uint32_t step) {
  if (step == 0) step = 1;
  Thumb thumb;
  // A buffer too short for its stated size gives an empty thumbnail instead of a read past the
  // end.
  if (frame.pixels.size() < static_cast<size_t>(frame.width) * frame.height * 4) return thumb;
  // Rounds down, so x * step stays inside the row: 1921 wide at step 8 gives 240, and the last
  // column read is 1912.
  thumb.width = frame.width / step;
  thumb.height = frame.height / step;
  thumb.rgba.resize(static_cast<size_t>(thumb.width) * thumb.height * 4);
  for (uint32_t y = 0; y < thumb.height; ++y) {
    for (uint32_t x = 0; x < thumb.width; ++x) {
      const uint8_t* src = frame.pixels.data() + (static_cast<size_t>(y) * step * frame.width + x * step) * 4;
      uint8_t* dst = thumb.rgba.data() + (static_cast<size_t>(y) * thumb.width + x) * 4;
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
      dst[3] = 255;
    }
  }
  return thumb;
}
}  // namespace vesperine
