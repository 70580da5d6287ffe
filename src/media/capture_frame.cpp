/*
 * Moves pixels into a shared frame without checking them against the given size.
 */
#include "media/capture_frame.h"

#include <atomic>

namespace vesperine {

CaptureFramePtr make_capture_frame(std::vector<uint8_t> pixels, uint32_t width, uint32_t height) {
  static std::atomic<uint64_t> next_serial{1};
  auto frame = std::make_shared<CaptureFrame>();
  frame->pixels = std::move(pixels);
  frame->width = width;
  frame->height = height;
  // Relaxed order is enough, since only uniqueness matters.
  frame->serial = next_serial.fetch_add(1, std::memory_order_relaxed);
  return frame;
}

}  // namespace vesperine
