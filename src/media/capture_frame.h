// One frame of a moving-picture source (camera, screen, window crop, video).
// Threads: immutable once made; shared read-only between the reader thread, the compositor and
// the UI through std::shared_ptr<const CaptureFrame>. A newer frame is a new object.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vesperine {

struct CaptureFrame {
  std::vector<uint8_t> pixels;  // RGBA, 8 bits a channel, width*height*4 bytes, rows top to bottom
  uint32_t width = 0;
  uint32_t height = 0;
  // Unique per frame made by make_capture_frame (0 for frames built by hand). "Is this the same
  // frame?" compares serials, never addresses: a freed buffer's address is soon reused.
  uint64_t serial = 0;
};

using CaptureFramePtr = std::shared_ptr<const CaptureFrame>;

// A new frame with the next process-wide serial.
CaptureFramePtr make_capture_frame(std::vector<uint8_t> pixels, uint32_t width, uint32_t height);

}  // namespace vesperine
