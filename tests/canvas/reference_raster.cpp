/*
 * Draws rectangles, rounded rectangles, pictures and glyph masks one pixel at a time, in plain
 * arithmetic that the optimised versions are measured against. Each call turns its opacity into a
 * weight out of 256, cuts its area to the frame's clip, then works out a colour and weight per
 * pixel and blends them in. Input that cannot be drawn, such as a byte list too short for its
 * stated size, leaves the frame unchanged. Nothing is kept between calls. Pixel access has no
 * bounds check, so the clip must lie within the frame.
 */
#include "reference_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesperine::reference {
namespace {

// A pixel position: rounded half away from zero, saturated to 32 bits; NaN gives 0.
int64_t round_px(float v) {
  if (std::isnan(v)) return 0;
  // Double holds every float and both 32-bit limits exactly. The limits are compared before the
  // cast, because converting an out-of-range value or an infinity is undefined.
  const double r = std::round(static_cast<double>(v));
  if (r <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (r >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int64_t>(r);
}

// A blend weight out of 256: trunc(clamp(alpha, 0, 1) * 256); NaN gives 0.
uint32_t weight(float alpha) {
  if (std::isnan(alpha)) return 0;
  const float a = alpha < 0 ? 0.0f : (alpha > 1 ? 1.0f : alpha);
  return static_cast<uint32_t>(a * 256.0f);
}

// One channel blended by a weight out of 256.
uint8_t mix(uint8_t old, uint32_t value, uint32_t a) {
  // Needs a <= 256, or 256 - a wraps around. Weight 0 keeps the old value and 256 gives exactly
  // the new one; 100 towards 200 at 64 is 32000 >> 8 = 125.
  return static_cast<uint8_t>((old * (256 - a) + value * a) >> 8);
}

uint8_t* pixel(FrameBuffer& f, int64_t x, int64_t y) {
  return f.pixels().data() + (static_cast<size_t>(y) * static_cast<size_t>(f.width()) +
                              static_cast<size_t>(x)) * 4;
}

// Leaves the alpha byte as it is.
void blend(FrameBuffer& f, int64_t x, int64_t y, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  uint8_t* p = pixel(f, x, y);
  p[0] = mix(p[0], r, a);
  p[1] = mix(p[1], g, a);
  p[2] = mix(p[2], b, a);
}

// Half-open, and empty when an end is not past its start, as an inverted clip can cause.
struct Range {
  int64_t x0, y0, x1, y1;
};

// The pixels a rectangle of float edges covers: each edge rounded, then cut to the clip.
Range float_range(const FrameBuffer& f, float x, float y, float w, float h) {
  const ClipRect& c = f.clip();
  // The far edge is the rounded sum, not the sum of rounded parts: x = 10.4 and w = 5.3 cover 10
  // up to 16, not 15.
  return Range{std::max<int64_t>(round_px(x), c.x0), std::max<int64_t>(round_px(y), c.y0),
               std::min<int64_t>(round_px(x + w), c.x1), std::min<int64_t>(round_px(y + h), c.y1)};
}

// The 64-bit parameters keep x + w from overflowing for positions near the 32-bit limits.
Range int_range(const FrameBuffer& f, int64_t x, int64_t y, int64_t w, int64_t h) {
  const ClipRect& c = f.clip();
  return Range{std::max<int64_t>(x, c.x0), std::max<int64_t>(y, c.y0),
               std::min<int64_t>(x + w, c.x1), std::min<int64_t>(y + h, c.y1)};
}

}  // namespace

void fill_rect(FrameBuffer& f, Rgb c, float x, float y, float w, float h, float alpha) {
  const uint32_t a = weight(alpha);
  if (a == 0) return;
  const Range r = float_range(f, x, y, w, h);
  for (int64_t j = r.y0; j < r.y1; ++j) {
    for (int64_t i = r.x0; i < r.x1; ++i) {
      if (a >= 256) {
        uint8_t* p = pixel(f, i, j);
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
      } else {
        blend(f, i, j, c.r, c.g, c.b, a);
      }
    }
  }
}

void fill_rounded_rect(FrameBuffer& f, Rgb c, float x, float y, float w, float h, float radius,
                       float alpha) {
  // The minimum ignores NaN bounds; then at least 0.
  float r = radius;
  // Cuts the radius to half of the shorter side: 30 in a 20 by 12 rectangle becomes 10, then 6. A
  // NaN bound fails the comparison and is skipped, while a NaN radius is replaced by the bound.
  for (float bound : {w * 0.5f, h * 0.5f}) {
    if (std::isnan(r) || bound < r) r = bound;
  }
  if (std::isnan(r) || r < 0) r = 0;
  if (r < 1) {
    // Qualified because the argument types would otherwise bring in the canvas function of the
    // same name too.
    reference::fill_rect(f, c, x, y, w, h, alpha);
    return;
  }
  const Range range = float_range(f, x, y, w, h);
  const float ix0 = x + r;
  const float ix1 = std::max(x + w - r, x + r);
  const float iy0 = y + r;
  const float iy1 = std::max(y + h - r, y + r);
  for (int64_t j = range.y0; j < range.y1; ++j) {
    for (int64_t i = range.x0; i < range.x1; ++i) {
      const float cx = static_cast<float>(i) + 0.5f;
      const float cy = static_cast<float>(j) + 0.5f;
      float dx = 0;
      // Distance from the pixel's centre to the inner rectangle spanned by the corner centres; it
      // stays 0 between them, so straight edges and corners share one formula.
      if (cx < ix0) dx = ix0 - cx;
      if (cx > ix1) dx = cx - ix1;
      float dy = 0;
      if (cy < iy0) dy = iy0 - cy;
      if (cy > iy1) dy = cy - iy1;
      const float d = std::sqrt(dx * dx + dy * dy);
      // A ramp one pixel wide around the radius. With r = 6 at the origin, pixel (1, 2) has dx =
      // 4.5 and dy = 3.5, so d is about 5.70, coverage 0.80 and the weight at full opacity 204.
      float coverage = (r + 0.5f) - d;
      coverage = coverage < 0 ? 0 : (coverage > 1 ? 1 : coverage);
      // Opacity is not clamped beforehand: 2 at coverage 0.25 gives 128. A NaN product fails the
      // test below and leaves weight 0.
      const float wf = coverage * alpha * 256.0f;
      uint32_t wt = 0;
      if (wf >= 1) wt = wf >= 256 ? 256 : static_cast<uint32_t>(wf);
      if (wt == 0) continue;
      blend(f, i, j, c.r, c.g, c.b, wt);
    }
  }
}

void blit_image(FrameBuffer& f, std::span<const uint8_t> image, int32_t iw, int32_t ih, int32_t x,
                int32_t y, float opacity, ImageAlpha mode) {
  const uint32_t a = weight(opacity);
  if (a == 0) return;
  if (iw < 0 || ih < 0) return;
  if (image.size() < static_cast<uint64_t>(iw) * static_cast<uint64_t>(ih) * 4) return;
  const Range r = int_range(f, x, y, iw, ih);
  for (int64_t j = r.y0; j < r.y1; ++j) {
    for (int64_t i = r.x0; i < r.x1; ++i) {
      const uint8_t* s = image.data() + (static_cast<size_t>(j - y) * static_cast<size_t>(iw) +
                                         static_cast<size_t>(i - x)) * 4;
      uint8_t* p = pixel(f, i, j);
      if (mode == ImageAlpha::Use) {
        // An opaque pixel at full opacity gets 255, not 256, so 200 over 0 gives 199.
        const uint32_t wt = (s[3] * a) >> 8;
        if (wt == 0) continue;
        blend(f, i, j, s[0], s[1], s[2], wt);
      } else if (a >= 256) {
        p[0] = s[0];
        p[1] = s[1];
        p[2] = s[2];
        p[3] = 255;  // copied with the image's alpha, then set to 255
      } else {
        blend(f, i, j, s[0], s[1], s[2], a);
      }
    }
  }
}

void draw_image_scaled(FrameBuffer& f, std::span<const uint8_t> image, int32_t iw, int32_t ih,
                       float x, float y, float w, float h, float opacity, BilinearSum sum_kind) {
  // The negated comparisons also reject NaN. Two pixels each way are the least that the bilinear
  // neighbours and the smallest box need.
  if (iw < 2 || ih < 2 || !(w >= 1) || !(h >= 1)) return;
  if (image.size() < static_cast<uint64_t>(iw) * static_cast<uint64_t>(ih) * 4) return;
  uint32_t a = weight(opacity);
  if (a == 0) return;
  a = std::min<uint32_t>(a, 256);
  const Range r = float_range(f, x, y, w, h);
  if (r.x1 <= r.x0 || r.y1 <= r.y0) return;
  const float sx = static_cast<float>(iw) / w;
  const float sy = static_cast<float>(ih) / h;
  auto P = [&](int64_t row, int64_t col, int ch) -> uint32_t {
    return image[(static_cast<size_t>(row) * static_cast<size_t>(iw) + static_cast<size_t>(col)) * 4 +
                 static_cast<size_t>(ch)];
  };
  // Truncation towards zero of a float that may be out of range, then clamped.
  auto trunc_clamp = [](float v, int64_t lo, int64_t hi) -> int64_t {
    if (std::isnan(v)) return lo;
    const double t = std::trunc(static_cast<double>(v));
    return t < static_cast<double>(lo) ? lo : (t > static_cast<double>(hi) ? hi : static_cast<int64_t>(t));
  };
  auto clampf = [](float v, float lo, float hi) {
    if (std::isnan(v)) return lo;
    return v < lo ? lo : (v > hi ? hi : v);
  };
  const bool box = sx >= 1.6f && sy >= 1.6f;
  for (int64_t j = r.y0; j < r.y1; ++j) {
    for (int64_t i = r.x0; i < r.x1; ++i) {
      uint32_t out[3];
      if (box) {
        // Source columns per box: a scale of 1.7 takes 2, 3.2 takes 4, and 6 is held at 4. The cut
        // to 8 comes first so that the cast stays in range.
        const int64_t kx = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(std::min(sx, 8.0f))), 2, 4);
        const int64_t ky = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(std::min(sy, 8.0f))), 2, 4);
        // The upper limit keeps the whole box inside the picture.
        const int64_t row = trunc_clamp((static_cast<float>(j) - y) * sy, 0, ih - ky);
        const int64_t col = trunc_clamp((static_cast<float>(i) - x) * sx, 0, iw - kx);
        for (int ch = 0; ch < 3; ++ch) {
          uint32_t sum = 0;
          for (int64_t v = 0; v < ky; ++v) {
            for (int64_t u = 0; u < kx; ++u) sum += P(row + v, col + u, ch);
          }
          out[ch] = sum / static_cast<uint32_t>(kx * ky);
        }
      } else {
        const float fy = clampf((static_cast<float>(j) + 0.5f - y) * sy - 0.5f, 0, static_cast<float>(ih - 2));
        const int64_t r0 = static_cast<int64_t>(fy);
        const uint32_t wy = static_cast<uint32_t>((fy - static_cast<float>(r0)) * 256.0f);
        // Maps pixel centre to pixel centre: at scale 0.5 with x = 0, column 3 gives 3.5 * 0.5 -
        // 0.5 = 1.25, so c0 = 1 and wx = 64. The limit iw - 2 keeps c0 + 1 inside the row.
        const float fx = clampf((static_cast<float>(i) + 0.5f - x) * sx - 0.5f, 0, static_cast<float>(iw - 2));
        const int64_t c0 = static_cast<int64_t>(fx);
        const uint32_t wx = static_cast<uint32_t>((fx - static_cast<float>(c0)) * 256.0f);
        for (int ch = 0; ch < 3 && sum_kind == BilinearSum::Exact; ++ch) {
          const uint64_t sum = uint64_t{P(r0, c0, ch)} * (256 - wx) * (256 - wy) +
                               uint64_t{P(r0, c0 + 1, ch)} * wx * (256 - wy) +
                               uint64_t{P(r0 + 1, c0, ch)} * (256 - wx) * wy +
                               uint64_t{P(r0 + 1, c0 + 1, ch)} * wx * wy;
          // The four weights add up to 65536, hence the shift by 16.
          out[ch] = static_cast<uint32_t>(sum >> 16);
        }
        for (int ch = 0; ch < 3 && sum_kind == BilinearSum::Separable; ++ch) {
          // Across each of the two rows with the weight's upper 7 bits; then down, rounded;
          // then to 8 bits.
          const uint32_t w7 = wx >> 1;
          const int64_t top = P(r0, c0, ch) * (128 - w7) + P(r0, c0 + 1, ch) * w7;
          const int64_t bottom = P(r0 + 1, c0, ch) * (128 - w7) + P(r0 + 1, c0 + 1, ch) * w7;
          // Floor matters when the lower row is darker. From 100 to 50 at wy = 64 the quotient is
          // -1599.5, which must become -1600; truncation would give -1599. The result is 11200 /
          // 128 = 87.
          const int64_t down = top + static_cast<int64_t>(std::floor(
                                         (static_cast<double>((bottom - top) * wy) + 128.0) / 256.0));
          out[ch] = static_cast<uint32_t>(down / 128);
        }
      }
      blend(f, i, j, out[0], out[1], out[2], a);
    }
  }
}

void blend_glyph_mask(FrameBuffer& f, int32_t x, int32_t y, int32_t mw, int32_t mh,
                      std::span<const uint8_t> mask, Rgb c, float alpha) {
  const uint32_t a = weight(alpha);
  if (a == 0) return;
  if (mw < 0 || mh < 0) return;
  if (mask.size() < static_cast<uint64_t>(mw) * static_cast<uint64_t>(mh)) return;
  const Range r = int_range(f, x, y, mw, mh);
  for (int64_t j = r.y0; j < r.y1; ++j) {
    for (int64_t i = r.x0; i < r.x1; ++i) {
      const uint32_t m = mask[static_cast<size_t>(j - y) * static_cast<size_t>(mw) + static_cast<size_t>(i - x)];
      if (m == 0) continue;
      // A small product can reach weight 0, which changes nothing: 10 * 20 >> 8 is 0.
      blend(f, i, j, c.r, c.g, c.b, (a * m) >> 8);
    }
  }
}

}  // namespace vesperine::reference
