// Solid and rounded rectangles.
#include <cmath>

#include "canvas/frame_buffer.h"
#include "canvas/raster_rows.h"
#include "util/numeric.h"

namespace vesperine {
namespace {

void fill_span(FrameBuffer& frame, const raster::Span& s, Rgb color, uint32_t a) {
  const size_t n = s.width();
  for (int32_t y = s.y0; y < s.y1; ++y) {
    uint8_t* px = frame.row(y) + static_cast<size_t>(s.x0) * 4;
    if (a >= 256) {
      raster::store_rgb(px, n, color);
    } else {
      raster::blend_rgb(px, n, color, a);
    }
  }
}

// Geometry of a rounded rectangle: the corners are arcs around the inner rectangle.
struct RoundedShape {
  float r;
  float ix0, ix1, iy0, iy1;
  float alpha;

  // Distance from the centre of pixel column i to the inner rectangle across (0 inside).
  float dx(int32_t i) const {
    const float cx = static_cast<float>(i) + 0.5f;
    return std::fmax(std::fmax(ix0 - cx, 0.0f), cx - ix1);
  }
  float dy(int32_t j) const {
    const float cy = static_cast<float>(j) + 0.5f;
    return std::fmax(std::fmax(iy0 - cy, 0.0f), cy - iy1);
  }
  // Blend weight 0..256 of a pixel at these distances.
  uint32_t weight(float dxv, float dyv) const {
    const float d = std::sqrt(dxv * dxv + dyv * dyv);
    const float coverage = static_cast<float>(clamp_finite((r + 0.5f) - d, 0.0, 1.0));
    const uint32_t w = saturate_cast<uint32_t>(static_cast<double>(coverage * alpha * 256.0f));
    return w > 256 ? 256 : w;
  }
};

void blend_pixel(uint8_t* p, Rgb c, uint32_t w) {
  const uint32_t iw = 256 - w;
  p[0] = static_cast<uint8_t>((p[0] * iw + c.r * w) >> 8);
  p[1] = static_cast<uint8_t>((p[1] * iw + c.g * w) >> 8);
  p[2] = static_cast<uint8_t>((p[2] * iw + c.b * w) >> 8);
}

}  // namespace

void fill_rect(FrameBuffer& frame, Rgb color, float x, float y, float w, float h, float alpha) {
  const uint32_t a = alpha_weight(alpha);
  if (a == 0) return;
  const raster::Span s = raster::rect_span(frame, x, y, w, h);
  if (s.empty()) return;
  fill_span(frame, s, color, a);
}

void fill_rounded_rect(FrameBuffer& frame, Rgb color, float x, float y, float w, float h,
                       float radius, float alpha) {
  // fmin ignores a NaN bound, as the minimum here should.
  float r = std::fmin(std::fmin(radius, w * 0.5f), h * 0.5f);
  r = std::fmax(r, 0.0f);
  if (!(r >= 1.0f)) {
    fill_rect(frame, color, x, y, w, h, alpha);
    return;
  }
  const raster::Span s = raster::rect_span(frame, x, y, w, h);
  if (s.empty()) return;
  const RoundedShape shape{r,     x + r, std::fmax(x + w - r, x + r), y + r,
                           std::fmax(y + h - r, y + r), alpha};
  // Along a row, every pixel whose centre lies between the inner rectangle's left and right
  // edges is at the same distance (its vertical one), so it has one weight and is filled as a
  // run; only the rims left and right of it are computed pixel by pixel.
  for (int32_t j = s.y0; j < s.y1; ++j) {
    uint8_t* row = frame.row(j);
    const float dyv = shape.dy(j);
    int32_t i = s.x0;
    int32_t end = s.x1;
    while (i < end && shape.dx(i) != 0.0f) {
      const uint32_t wt = shape.weight(shape.dx(i), dyv);
      if (wt != 0) blend_pixel(row + static_cast<size_t>(i) * 4, color, wt);
      ++i;
    }
    while (end > i && shape.dx(end - 1) != 0.0f) {
      --end;
      const uint32_t wt = shape.weight(shape.dx(end), dyv);
      if (wt != 0) blend_pixel(row + static_cast<size_t>(end) * 4, color, wt);
    }
    const uint32_t middle = shape.weight(0.0f, dyv);
    if (end > i && middle != 0) {
      uint8_t* px = row + static_cast<size_t>(i) * 4;
      const size_t n = static_cast<size_t>(end - i);
      if (middle >= 256) {
        raster::store_rgb(px, n, color);
      } else {
        raster::blend_rgb(px, n, color, middle);
      }
    }
  }
}

}  // namespace vesperine
