#include "app/shown_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesperine {

bool ShownPicture::update(uint64_t serial, std::span<const uint8_t> frame, uint32_t frame_width,
                          uint32_t frame_height, int shown_width, const Upload& upload) {
  const size_t frame_bytes = static_cast<size_t>(frame_width) * frame_height * 4;
  if (frame_width < 2 || frame_height < 2 || frame.size() != frame_bytes || shown_width < 1) return false;
  const int width = std::min(shown_width, static_cast<int>(std::min<uint32_t>(frame_width, FrameBuffer::kMaxSide)));
  const int height = std::max(
      1, static_cast<int>(std::lround(static_cast<double>(width) * frame_height / static_cast<double>(frame_width))));
  if (have_ && serial == serial_ && width == width_ && height == height_) return false;

  std::span<const uint8_t> picture = frame;
  if (width != static_cast<int>(frame_width) || height != static_cast<int>(frame_height)) {
    if (scaled_.width() != width || scaled_.height() != height) {
      scaled_ = FrameBuffer(width, height);
      scaled_.clear_opaque_black();  // scaled drawing writes colour only: the alpha stays opaque
    }
    draw_image_scaled(scaled_, frame, static_cast<int32_t>(frame_width), static_cast<int32_t>(frame_height), 0, 0,
                      static_cast<float>(width), static_cast<float>(height), 1.0f);
    picture = scaled_.pixels();
  }
  serial_ = serial;
  const bool same = have_ && width == width_ && height == height_ && picture.size() == shown_.size() &&
                    std::memcmp(picture.data(), shown_.data(), picture.size()) == 0;
  have_ = true;
  width_ = width;
  height_ = height;
  if (same) return false;
  shown_.assign(picture.begin(), picture.end());
  upload(shown_.data(), width, height);
  return true;
}

void ShownPicture::reset() {
  have_ = false;
  shown_.clear();
  shown_.shrink_to_fit();
  scaled_ = FrameBuffer();
}

}  // namespace vesperine
