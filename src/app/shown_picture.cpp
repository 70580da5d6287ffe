#include "app/shown_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesperine {

namespace {

// The rows and columns where `now` differs from `before` (same size); width 0 when nowhere.
GlTexture::Part changed_part(const uint8_t* now, const uint8_t* before, int width, int height) {
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  const auto row_differs = [&](int y) {
    const size_t at = static_cast<size_t>(y) * row_bytes;
    return std::memcmp(now + at, before + at, row_bytes) != 0;
  };
  int top = 0;
  while (top < height && !row_differs(top)) ++top;
  if (top == height) return {};
  int bottom = height - 1;
  while (bottom > top && !row_differs(bottom)) --bottom;
  int left = width, right = -1;
  for (int y = top; y <= bottom; ++y) {
    const uint8_t* a = now + static_cast<size_t>(y) * row_bytes;
    const uint8_t* b = before + static_cast<size_t>(y) * row_bytes;
    const auto pixel_differs = [&](int x) { return std::memcmp(a + x * 4, b + x * 4, 4) != 0; };
    int x = 0;
    while (x < left && !pixel_differs(x)) ++x;
    left = std::min(left, x);
    x = width - 1;
    while (x > right && !pixel_differs(x)) --x;
    right = std::max(right, x);
  }
  return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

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
  GlTexture::Part changed{0, 0, width, height};
  if (have_ && width == width_ && height == height_ && picture.size() == shown_.size()) {
    changed = changed_part(picture.data(), shown_.data(), width, height);
    if (changed.width == 0) return false;
  }
  have_ = true;
  width_ = width;
  height_ = height;
  shown_.assign(picture.begin(), picture.end());
  upload(shown_.data(), width, height, changed);
  return true;
}

void ShownPicture::reset() {
  have_ = false;
  shown_.clear();
  shown_.shrink_to_fit();
  scaled_ = FrameBuffer();
}

}  // namespace vesperine
