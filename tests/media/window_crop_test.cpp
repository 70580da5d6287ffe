/*
 * Compares cut_window_crop with a slow reference that works out each output pixel from the
 * formula. Both take a captured screen and a window rectangle, and give a 1280x720 picture with
 * black bars where the window's shape differs. The match is byte for byte, so even a reordering of
 * the float arithmetic on one side can fail these tests through rounding. Fixed seeds keep the
 * screen pixels the same from run to run.
 */
#include "media/window_crop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace vesperine {
namespace {

// Alpha is random too, so a crop that copied it from the screen instead of writing 255 would not
// match the reference.
CaptureFrame random_frame(uint32_t w, uint32_t h, uint32_t seed) {
  CaptureFrame f;
  f.width = w;
  f.height = h;
  f.pixels.resize(size_t{w} * h * 4);
  std::mt19937 rng(seed);
  for (auto& b : f.pixels) b = static_cast<uint8_t>(rng());
  return f;
}

float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The crop computed literally, one output pixel at a time.
std::vector<uint8_t> reference_crop(const CaptureFrame& f, const WindowCrop& c) {
  const float FW = f.width, FH = f.height;
  const float SW = std::fmax(c.screen_width, 1), SH = std::fmax(c.screen_height, 1);
  // Scale from screen units to frame pixels. A 2880x1800 screen in a 1920x1080 frame gives
  // min(0.667, 0.6) = 0.6, so it is 1728 wide with a margin of 96 on each side, which the offset
  // in x0 adds.
  const float k = std::fmin(FW / SW, FH / SH);
  const float maxX = FW - 2, maxY = FH - 2;
  const float x0 = clampf(c.x * k + (FW - SW * k) / 2, 0, maxX);
  // x0 is at most FW - 2, so the upper bound here is never below 2. The lower bound keeps a window
  // of width 0 from dividing by zero in s.
  const float cw = clampf(c.width * k, 2, FW - x0);
  const float y0 = clampf(c.y * k + (FH - SH * k) / 2, 0, maxY);
  const float ch = clampf(c.height * k, 2, FH - y0);
  // The smaller ratio fits the whole window without stretching it. For 1600x200 it is min(0.8,
  // 3.6) = 0.8, a 1280x160 picture with offY = 280.
  const float s = std::fmin(1280 / cw, 720 / ch);
  std::vector<uint8_t> out(1280 * 720 * 4);
  for (size_t i = 0; i < out.size(); i += 4) out[i] = out[i + 1] = out[i + 2] = 0, out[i + 3] = 255;
  const float offX = (1280 - cw * s) / 2, offY = (720 - ch * s) / 2;
  auto whole = [](float v) { return v > 0 ? static_cast<int>(v) : 0; };
  for (int r = whole(std::fmax(offY, 0)); r < std::min(whole(ch * s + offY), 720); ++r) {
    for (int col = whole(std::fmax(offX, 0)); col < std::min(whole(cw * s + offX), 1280); ++col) {
      // The halves line up pixel centres: with s = 0.8, offY = 280 and y0 = 100, row 280 samples
      // at about 100.125, an eighth of the way from row 100 to 101. Stopping at FH - 2 keeps iy +
      // 1 inside the frame.
      const float sy = clampf((r + 0.5f - offY) / s + y0 - 0.5f, 0, maxY);
      const int iy = static_cast<int>(std::floor(sy));
      const float fy = sy - iy;
      const float sx = clampf((col + 0.5f - offX) / s + x0 - 0.5f, 0, maxX);
      const int ix = static_cast<int>(std::floor(sx));
      const float fx = sx - ix;
      auto P = [&](int i, int j, int ch_i) {
        return static_cast<float>(f.pixels[(size_t(i) * f.width + j) * 4 + ch_i]);
      };
      for (int ch_i = 0; ch_i < 3; ++ch_i) {
        const float v = (P(iy + 1, ix + 1, ch_i) * fx + P(iy + 1, ix, ch_i) * (1 - fx)) * fy +
                        (P(iy, ix + 1, ch_i) * fx + P(iy, ix, ch_i) * (1 - fx)) * (1 - fy);
        // The cast drops the fraction rather than rounding, so 99.9 becomes 99.
        out[(size_t(r) * 1280 + col) * 4 + ch_i] = static_cast<uint8_t>(clampf(v, 0, 255));
      }
    }
  }
  return out;
}

TEST(WindowCrop, MatchesTheLiteralFormulaOnRandomWindows) {
  const CaptureFrame screen = random_frame(1920, 1080, 7);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> pos(-300, 3000), size(0, 2500), scr(0, 4000);
  for (int i = 0; i < 12; ++i) {
    // Braces evaluate their items left to right, so the random draws reach the fields in a fixed
    // order.
    const WindowCrop c{"", pos(rng), pos(rng), size(rng), size(rng), scr(rng), scr(rng)};
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height
                                      << " of " << c.screen_width << "x" << c.screen_height);
    const CaptureFramePtr crop = cut_window_crop(screen, c);
    ASSERT_EQ(crop->width, 1280u);
    ASSERT_EQ(crop->height, 720u);
    EXPECT_TRUE(crop->pixels == reference_crop(screen, c));
  }
}

TEST(WindowCrop, EdgeCases) {
  const CaptureFrame screen = random_frame(1920, 1080, 3);
  const WindowCrop cases[] = {
      {"", 0, 0, 1920, 1080, 1920, 1080},     // the whole screen
      {"", 100, 100, 1600, 200, 1920, 1080},  // wider than 16:9: bars above and below
      {"", 100, 100, 200, 900, 1920, 1080},   // taller: bars at the sides
      {"", 5000, 10, 300, 300, 1920, 1080},   // entirely to the right: the last two columns
      {"", 10, 10, 0, 0, 1920, 1080},         // width 0 counts as 2 pixels
      {"", 10, 10, 100, 100, 0, 0},           // screen size 0 counts as 1
      {"", 0, 0, 2880, 1800, 2880, 1800},     // a 16:10 screen centred in the 16:9 frame
  };
  for (const WindowCrop& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
    EXPECT_TRUE(cut_window_crop(screen, c)->pixels == reference_crop(screen, c));
  }

  // Bars: a 1600x200 window fills the width; the top row is black, the middle is picture.
  const CaptureFramePtr wide = cut_window_crop(screen, cases[1]);
  EXPECT_EQ(wide->pixels[0], 0);
  EXPECT_EQ(wide->pixels[3], 255);
  const CaptureFramePtr tall = cut_window_crop(screen, cases[2]);
  // First pixel of row 360. The 200x900 window is drawn 160 wide, in columns 560 to 719, so this
  // lies in the left bar.
  const size_t middle_left = (size_t{360} * 1280 + 0) * 4;
  EXPECT_EQ(tall->pixels[middle_left], 0);
  EXPECT_EQ(tall->pixels[middle_left + 1], 0);
}

// The serial marks the frame object, not its content: equal inputs still give different, non-zero
// serials.
TEST(WindowCrop, EachCropIsANewFrame) {
  const CaptureFrame screen = random_frame(1920, 1080, 5);
  const WindowCrop c{"", 0, 0, 100, 100, 1920, 1080};
  const CaptureFramePtr a = cut_window_crop(screen, c);
  const CaptureFramePtr b = cut_window_crop(screen, c);
  EXPECT_NE(a->serial, b->serial);
  EXPECT_NE(a->serial, 0u);
}

}  // namespace
}  // namespace vesperine
