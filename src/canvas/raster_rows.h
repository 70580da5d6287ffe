// Row kernels shared by the raster primitives. Each works on one run of whole pixels with the
// blend of 256-step weights; they are written as flat loops over bytes with 16-bit
// intermediates so that the compiler turns them into SIMD code on the x86-64 baseline (SSE2).
// Internal to src/canvas and src/text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "canvas/frame_buffer.h"

namespace vesperine::raster {

// A pixel rectangle [x0, x1) x [y0, y1) already inside the frame and the clip.
struct Span {
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;
  int32_t y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  size_t width() const { return static_cast<size_t>(x1 - x0); }
};

// The clip limited to the frame (a clip is always inside, but a default frame has 0 size).
inline Span clip_span(const FrameBuffer& frame) {
  const ClipRect& c = frame.clip();
  return Span{std::max(c.x0, 0), std::max(c.y0, 0), std::min(c.x1, frame.width()),
              std::min(c.y1, frame.height())};
}

// Pixel range of a float rectangle: [round(x), round(x + w)) by [round(y), round(y + h)),
// sums in f32, intersected with the clip.
inline Span rect_span(const FrameBuffer& frame, float x, float y, float w, float h) {
  Span s = clip_span(frame);
  s.x0 = std::max(s.x0, round_coord(x));
  s.x1 = std::min(s.x1, round_coord(x + w));
  s.y0 = std::max(s.y0, round_coord(y));
  s.y1 = std::min(s.y1, round_coord(y + h));
  return s;
}

// Pixel range of an integer box at (x, y) of size (w, h), computed without overflow.
inline Span box_span(const FrameBuffer& frame, int32_t x, int32_t y, int32_t w, int32_t h) {
  Span s = clip_span(frame);
  const int64_t right = static_cast<int64_t>(x) + w;
  const int64_t bottom = static_cast<int64_t>(y) + h;
  s.x0 = std::max(s.x0, x);
  s.y0 = std::max(s.y0, y);
  s.x1 = static_cast<int32_t>(std::min<int64_t>(s.x1, right));
  s.y1 = static_cast<int32_t>(std::min<int64_t>(s.y1, bottom));
  return s;
}

// Plain stores of R, G, B; alpha untouched.
inline void store_rgb(uint8_t* px, size_t n, Rgb c) {
  for (size_t i = 0; i < n; ++i) {
    px[4 * i + 0] = c.r;
    px[4 * i + 1] = c.g;
    px[4 * i + 2] = c.b;
  }
}

// Blend every pixel with the colour at weight a (1..255); the alpha lane gets weight 0, which
// leaves it as it was, so one formula serves all four bytes.
inline void blend_rgb(uint8_t* px, size_t n, Rgb c, uint32_t a) {
  const uint16_t ia = static_cast<uint16_t>(256 - a);
  const uint16_t mul[4] = {ia, ia, ia, 256};
  const uint16_t add[4] = {static_cast<uint16_t>(c.r * a), static_cast<uint16_t>(c.g * a),
                           static_cast<uint16_t>(c.b * a), 0};
  for (size_t i = 0; i < n * 4; i += 4) {
    for (size_t k = 0; k < 4; ++k) {
      px[i + k] = static_cast<uint8_t>(static_cast<uint16_t>(px[i + k] * mul[k] + add[k]) >> 8);
    }
  }
}

// Opaque row copy: four bytes a pixel, then alpha 255.
inline void copy_opaque(uint8_t* dst, const uint8_t* src, size_t n) {
  for (size_t i = 0; i < n * 4; i += 4) {
    dst[i + 0] = src[i + 0];
    dst[i + 1] = src[i + 1];
    dst[i + 2] = src[i + 2];
    dst[i + 3] = 255;
  }
}

// Blend image pixels at one weight a (1..255), the image's alpha ignored.
inline void blend_image_uniform(uint8_t* dst, const uint8_t* src, size_t n, uint32_t a) {
  const uint16_t ia = static_cast<uint16_t>(256 - a);
  const uint16_t wa = static_cast<uint16_t>(a);
  for (size_t i = 0; i < n * 4; i += 4) {
    for (size_t k = 0; k < 3; ++k) {
      dst[i + k] = static_cast<uint8_t>(static_cast<uint16_t>(dst[i + k] * ia + src[i + k] * wa) >> 8);
    }
  }
}

// Blend image pixels weighted by their own alpha times a (1..256): w = (alpha * a) >> 8.
inline void blend_image_alpha(uint8_t* dst, const uint8_t* src, size_t n, uint32_t a) {
  for (size_t i = 0; i < n * 4; i += 4) {
    const uint16_t w = static_cast<uint16_t>((src[i + 3] * a) >> 8);
    const uint16_t iw = static_cast<uint16_t>(256 - w);
    for (size_t k = 0; k < 3; ++k) {
      dst[i + k] = static_cast<uint8_t>(static_cast<uint16_t>(dst[i + k] * iw + src[i + k] * w) >> 8);
    }
  }
}

// Blend the colour through coverage bytes: w = (a * m) >> 8 with a in 1..256. A zero byte
// gives w = 0, which leaves the pixel unchanged, so no branch is needed.
inline void blend_mask(uint8_t* dst, const uint8_t* mask, size_t n, Rgb c, uint32_t a) {
  for (size_t i = 0; i < n; ++i) {
    const uint16_t w = static_cast<uint16_t>((mask[i] * a) >> 8);
    const uint16_t iw = static_cast<uint16_t>(256 - w);
    uint8_t* p = dst + 4 * i;
    p[0] = static_cast<uint8_t>(static_cast<uint16_t>(p[0] * iw + c.r * w) >> 8);
    p[1] = static_cast<uint8_t>(static_cast<uint16_t>(p[1] * iw + c.g * w) >> 8);
    p[2] = static_cast<uint8_t>(static_cast<uint16_t>(p[2] * iw + c.b * w) >> 8);
  }
}

}  // namespace vesperine::raster
