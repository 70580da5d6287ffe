/*
 * Cuts one window's rectangle out of a captured frame and returns it as a new picture of fixed
 * size. The rectangle is first moved from screen units to frame pixels, then the output scale and
 * centring offsets are found. Last, each output pixel in the covered area is mapped back to the
 * frame and mixed from four neighbours. The source frame is only read.
 */
#include "media/window_crop.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "util/numeric.h"

namespace vesperine {

namespace {

float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Whole pixel index of a coordinate: the fraction cut off, negative values 0.
int to_index(float v) { return v > 0 ? saturate_cast<int>(v) : 0; }

}  // namespace

CaptureFramePtr cut_window_crop(const CaptureFrame& f, const WindowCrop& c) {
  constexpr float kOutW = static_cast<float>(kWindowCropWidth);
  constexpr float kOutH = static_cast<float>(kWindowCropHeight);
  const float fw = static_cast<float>(f.width);
  const float fh = static_cast<float>(f.height);
  const float sw = std::fmax(c.screen_width, 1.0f);
  const float sh = std::fmax(c.screen_height, 1.0f);
  const float kx = fw / sw;
  const float ky = fh / sh;
  // The smaller scale serves both axes, and what is left of the frame is bars. A 1920x1200 screen
  // in a 1280x720 frame gives min(0.667, 0.6) = 0.6 and side bars of (1280 - 1152) / 2 = 64, so a
  // window at x 100 starts at 124.
  const float k = std::isnan(ky) ? kx : std::fmin(kx, ky);
  // Stopping two pixels short leaves room for the minimum crop of 2 and keeps the right and lower
  // neighbours inside the frame.
  const float max_x = fw - 2;
  const float max_y = fh - 2;
  const float x0 = clampf(c.x * k + (fw - sw * k) / 2, 0, max_x);
  const float cw = clampf(c.width * k, 2, fw - x0);
  const float y0 = clampf(c.y * k + (fh - sh * k) / 2, 0, max_y);
  const float ch = clampf(c.height * k, 2, fh - y0);
  const float s = std::fmin(kOutW / cw, kOutH / ch);

  std::vector<uint8_t> out(size_t{kWindowCropWidth} * kWindowCropHeight * 4, 0);
  // The mixing loop writes only three bytes per pixel, so the alpha set here stays.
  for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;

  const float off_x = (kOutW - cw * s) / 2;
  const float off_y = (kOutH - ch * s) / 2;
  const int row_begin = to_index(std::fmax(off_y, 0));
  const int row_end = std::min(to_index(ch * s + off_y), static_cast<int>(kWindowCropHeight));
  const int col_begin = to_index(std::fmax(off_x, 0));
  const int col_end = std::min(to_index(cw * s + off_x), static_cast<int>(kWindowCropWidth));
  // Must come before the sampling: a frame too small or with too few bytes gives the black picture
  // instead of a read past its end.
  if (f.width < 2 || f.height < 2 || f.pixels.size() < size_t{f.width} * f.height * 4) {
    return make_capture_frame(std::move(out), kWindowCropWidth, kWindowCropHeight);
  }

  const size_t stride = size_t{f.width} * 4;
  // Horizontal sample positions are the same on every row.
  std::vector<int> ix(static_cast<size_t>(std::max(col_end - col_begin, 0)));
  std::vector<float> fx(ix.size());
  for (int col = col_begin; col < col_end; ++col) {
    // The two halves line up pixel centres instead of corners.
    const float sx = clampf((static_cast<float>(col) + 0.5f - off_x) / s + x0 - 0.5f, 0, max_x);
    const int i = static_cast<int>(std::floor(sx));
    ix[col - col_begin] = i;
    fx[col - col_begin] = sx - static_cast<float>(i);
  }
  for (int row = row_begin; row < row_end; ++row) {
    const float sy = clampf((static_cast<float>(row) + 0.5f - off_y) / s + y0 - 0.5f, 0, max_y);
    const int iy = static_cast<int>(std::floor(sy));
    const float fy = sy - static_cast<float>(iy);
    const uint8_t* top = f.pixels.data() + static_cast<size_t>(iy) * stride;
    const uint8_t* bottom = top + stride;
    uint8_t* dst = out.data() + (static_cast<size_t>(row) * kWindowCropWidth + col_begin) * 4;
    for (size_t j = 0; j < ix.size(); ++j, dst += 4) {
      const size_t a = static_cast<size_t>(ix[j]) * 4;
      const float wx = fx[j];
      for (size_t ch_i = 0; ch_i < 3; ++ch_i) {
        const float value = (bottom[a + 4 + ch_i] * wx + bottom[a + ch_i] * (1 - wx)) * fy +
                            (top[a + 4 + ch_i] * wx + top[a + ch_i] * (1 - wx)) * (1 - fy);
        dst[ch_i] = static_cast<uint8_t>(clampf(value, 0, 255));
      }
    }
  }
  return make_capture_frame(std::move(out), kWindowCropWidth, kWindowCropHeight);
}

}  // namespace vesperine
