/*
 * Sizes, clears and hands over the pixel storage of a picture, and sets the bounds that drawing
 * obeys. The constructors clamp both sides before the byte count and the clip are derived from
 * them, so the three agree. The clip follows the frame's size and is reset with it, while the row
 * limit is independent of the height and survives a clear or a release.
 */
#include "canvas/frame_buffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "util/numeric.h"

namespace vesperine {
namespace {

// With both sides at most 16384, width x height x 4 is at most 2^30 bytes.
int32_t clamp_side(int32_t side) { return std::clamp<int32_t>(side, 0, FrameBuffer::kMaxSide); }

}  // namespace

FrameBuffer::FrameBuffer(int32_t width, int32_t height)
    : FrameBuffer(width, height, std::vector<uint8_t>()) {}

FrameBuffer::FrameBuffer(int32_t width, int32_t height, std::vector<uint8_t> storage)
    : pixels_(std::move(storage)), width_(clamp_side(width)), height_(clamp_side(height)) {
  const size_t bytes = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4;
  pixels_.assign(bytes, 0);
  reset_clip();
}

FrameBuffer::FrameBuffer(int32_t width, int32_t height, std::vector<uint8_t> storage, KeepBytes)
    : pixels_(std::move(storage)), width_(clamp_side(width)), height_(clamp_side(height)) {
  // Bytes added by growth are zero; those already there stay.
  pixels_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
  reset_clip();
}

FrameBuffer FrameBuffer::adopt(int32_t width, int32_t height, std::vector<uint8_t> storage) {
  return FrameBuffer(width, height, std::move(storage), KeepBytes{});
}

// pixels_ stays empty while the sides are set; has_pixels() detects that mismatch, and clip_span()
// then yields nothing to draw.
FrameBuffer FrameBuffer::without_pixels(int32_t width, int32_t height) {
  FrameBuffer frame;
  frame.width_ = clamp_side(width);
  frame.height_ = clamp_side(height);
  frame.reset_clip();
  return frame;
}

void FrameBuffer::reset_clip() { clip_ = ClipRect{0, 0, width_, height_}; }

void FrameBuffer::clear_opaque_black() {
  // Little-endian RGBA: bytes 0, 0, 0, 255.
  static constexpr uint8_t kBlack[4] = {0, 0, 0, 255};
  const size_t begin = static_cast<size_t>(rows_begin()) * stride();
  // rows_begin() is not cut to the height: limit 600..700 on 480 rows gives begin above end.
  // Raising end to begin makes the size test below skip the clear.
  const size_t end = std::max(begin, static_cast<size_t>(rows_end()) * stride());
  if (end <= pixels_.size()) {
    // The stores below bypass row(), so the rows are noted here.
    if (tracking_) note_rows(rows_begin(), rows_end());
    uint8_t* p = pixels_.data();
    size_t i = begin;
#if defined(__SSE2__)
    // Four pixels a store: a pixel at a time is a loop of two million steps at 1080p.
    const __m128i black = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; i + 16 <= end; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), black);
#endif
    for (; i < end; i += 4) std::memcpy(p + i, kBlack, 4);
  }
  reset_clip();
}

void FrameBuffer::limit_rows(int32_t y0, int32_t y1) {
  row_limit_y0_ = std::clamp(y0, 0, kMaxSide);
  // The lower bound is the limit just stored, so (50, 20) becomes the empty range 50..50.
  row_limit_y1_ = std::clamp(y1, row_limit_y0_, kMaxSide);
}

void FrameBuffer::unlimit_rows() {
  row_limit_y0_ = 0;
  row_limit_y1_ = kMaxSide;
}

void FrameBuffer::track_rows() {
  tracking_ = true;
  // Starts inverted, so the first noted row sets both ends.
  touched_y0_ = height_;
  touched_y1_ = 0;
}

std::vector<uint8_t> FrameBuffer::release_pixels() {
  std::vector<uint8_t> out = std::move(pixels_);
  pixels_.clear();
  tracking_ = false;
  width_ = 0;
  height_ = 0;
  reset_clip();
  return out;
}

int32_t round_coord(float value) { return saturate_round<int32_t>(static_cast<double>(value)); }

uint32_t alpha_weight(float alpha) {
  // clamp_finite maps NaN to the lower bound.
  const double a = clamp_finite(static_cast<double>(alpha), 0.0, 1.0);
  // 0.5 gives 128 and 0.999 gives 255; only an alpha of 1 or more reaches 256, which selects plain
  // stores.
  return static_cast<uint32_t>(static_cast<float>(a) * 256.0f);
}

void set_clip(FrameBuffer& frame, float x0, float y0, float x1, float y1) {
  frame.clip_.x0 = std::clamp(round_coord(x0), 0, frame.width_);
  frame.clip_.y0 = std::clamp(round_coord(y0), 0, frame.height_);
  frame.clip_.x1 = std::clamp(round_coord(x1), 0, frame.width_);
  frame.clip_.y1 = std::clamp(round_coord(y1), 0, frame.height_);
}

}  // namespace vesperine
