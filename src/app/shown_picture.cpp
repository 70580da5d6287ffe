#include "app/shown_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace vesperine {

namespace {

// Rows [begin, end).
struct Rows {
  int begin = 0;
  int end = 0;
  bool empty() const { return begin >= end; }
};

// The first to the last of rows `look` where `now` differs from `before` (pictures of the
// same size, from their first row); empty when none.
Rows differing_rows(const uint8_t* now, const uint8_t* before, size_t row_bytes, Rows look) {
  const auto row_differs = [&](int y) {
    const size_t at = static_cast<size_t>(y) * row_bytes;
    return std::memcmp(now + at, before + at, row_bytes) != 0;
  };
  int top = look.begin;
  while (top < look.end && !row_differs(top)) ++top;
  if (top >= look.end) return {};
  int bottom = look.end - 1;
  while (bottom > top && !row_differs(bottom)) --bottom;
  return {top, bottom + 1};
}

// The rows where two frames of `height` rows may differ: all, unless both come from one plate,
// then only those either drew over it (none when neither did).
Rows rows_to_compare(const PlateRows& before, const PlateRows& now, int height) {
  if (before.plate == 0 || before.plate != now.plate) return {0, height};
  Rows look{height, 0};
  for (const PlateRows& drawn : {before, now}) {
    const int begin = std::clamp(drawn.begin, 0, height);
    const int end = std::clamp(drawn.end, 0, height);
    if (begin >= end) continue;
    look.begin = std::min(look.begin, begin);
    look.end = std::max(look.end, end);
  }
  return look;
}

// The shown rows that frame rows `changed` can reach through the shrinking filter, which reads
// at most four frame rows per shown row, starting within about one shown row of the scaled
// position; two rows of margin each side hold for every size a picture may be shown at.
Rows shown_rows_reached(Rows changed, int frame_height, int shown_height) {
  const double scale = static_cast<double>(shown_height) / frame_height;
  const int begin = static_cast<int>(std::floor(changed.begin * scale)) - 2;
  const int end = static_cast<int>(std::ceil(changed.end * scale)) + 2;
  return {std::max(begin, 0), std::min(end, shown_height)};
}

// The rectangle where `now` differs from `before` (pictures of the same size, from their first
// row), all of it within rows `differ`, whose first and last rows differ; width 0 when nowhere.
GlTexture::Part changed_part(const uint8_t* now, const uint8_t* before, int width, Rows differ) {
  if (differ.empty()) return {};
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  int left = width, right = -1;
  for (int y = differ.begin; y < differ.end; ++y) {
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
  return {left, differ.begin, right - left + 1, differ.end - differ.begin};
}

}  // namespace

bool ShownPicture::update(uint64_t serial, const SharedFrame& frame, const PlateRows& known,
                          uint32_t frame_width, uint32_t frame_height, int shown_width, const Upload& upload) {
  const size_t frame_bytes = static_cast<size_t>(frame_width) * frame_height * 4;
  if (!frame || frame_width < 2 || frame_height < 2 || frame->size() != frame_bytes || shown_width < 1) {
    return false;
  }
  const int width = std::min(shown_width, static_cast<int>(std::min<uint32_t>(frame_width, FrameBuffer::kMaxSide)));
  const int height = std::max(
      1, static_cast<int>(std::lround(static_cast<double>(width) * frame_height / static_cast<double>(frame_width))));
  if (have_ && serial == serial_ && width == width_ && height == height_) return false;

  const int rows = static_cast<int>(frame_height);
  const size_t row_bytes = static_cast<size_t>(frame_width) * 4;
  // Only the rows where the frame differs from the last one need remaking, at the same sizes.
  const bool partial = have_ && width == width_ && height == height_ && source_ && source_width_ == frame_width &&
                       source_->size() == frame_bytes;
  Rows changed_rows{0, rows};
  if (partial) {
    const Rows look = frame == source_ ? Rows{} : rows_to_compare(source_known_, known, rows);
    changed_rows = differing_rows(frame->data(), source_->data(), row_bytes, look);
  }
  serial_ = serial;
  const SharedFrame before_frame = std::exchange(source_, frame);
  source_known_ = known;
  source_width_ = frame_width;
  if (partial && changed_rows.empty()) return false;

  const uint8_t* picture = frame->data();
  GlTexture::Part changed{0, 0, width, height};
  if (width != static_cast<int>(frame_width) || height != rows) {
    if (scaled_.width() != width || scaled_.height() != height) {
      scaled_ = FrameBuffer(width, height);
      scaled_.clear_opaque_black();  // scaled drawing writes colour only: the alpha stays opaque
    }
    const Rows remade = partial ? shown_rows_reached(changed_rows, rows, height) : Rows{0, height};
    const size_t shown_row_bytes = static_cast<size_t>(width) * 4;
    const uint8_t* remade_at = scaled_.row(remade.begin);
    if (partial) before_.assign(remade_at, remade_at + (remade.end - remade.begin) * shown_row_bytes);
    scaled_.limit_rows(remade.begin, remade.end);
    draw_image_scaled(scaled_, *frame, static_cast<int32_t>(frame_width), static_cast<int32_t>(frame_height), 0, 0,
                      static_cast<float>(width), static_cast<float>(height), 1.0f);
    scaled_.unlimit_rows();
    picture = std::as_const(scaled_).pixels().data();
    if (partial) {
      // Compared from the first remade row on: before_ holds only those rows.
      const int count = remade.end - remade.begin;
      changed = changed_part(remade_at, before_.data(), width,
                             differing_rows(remade_at, before_.data(), shown_row_bytes, Rows{0, count}));
      changed.y += remade.begin;
    }
  } else if (partial) {
    changed = changed_part(frame->data(), before_frame->data(), width, changed_rows);
  }
  if (changed.width == 0) return false;
  have_ = true;
  width_ = width;
  height_ = height;
  upload(picture, width, height, changed);
  return true;
}

void ShownPicture::reset() {
  have_ = false;
  source_.reset();
  source_known_ = {};
  before_.clear();
  before_.shrink_to_fit();
  scaled_ = FrameBuffer();
}

}  // namespace vesperine
