// The vectorised darkening by the vignette mask against the literal formula, and the fused
// whole-frame passes against the primitives they stand for, on random input.
#include "engine/pixel_ops.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "canvas/frame_buffer.h"

namespace vesperine {
namespace {

TEST(PixelOpsTest, DarkenByMaskMatchesTheFormula) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> byte(0, 255);
  for (uint32_t k : {0u, 1u, 102u, 128u, 166u, 255u, 256u}) {
    for (size_t count : {0u, 1u, 3u, 4u, 5u, 15u, 16u, 17u, 37u, 1000u}) {
      SCOPED_TRACE(testing::Message() << "k " << k << " count " << count);
      std::vector<uint8_t> pixels(count * 4);
      std::vector<uint8_t> mask(count);
      for (auto& b : pixels) b = static_cast<uint8_t>(byte(rng));
      // Runs of zero mask bytes, as in the middle of the vignette, are skipped.
      for (size_t i = 0; i < count; ++i) {
        mask[i] = (i / 11) % 3 == 1 ? 0 : static_cast<uint8_t>(byte(rng));
      }
      if (count > 0) mask[0] = 255;
      std::vector<uint8_t> expected = pixels;
      for (size_t i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c) {
          uint8_t& v = expected[i * 4 + c];
          v = static_cast<uint8_t>((v * (256 - ((mask[i] * k) >> 8))) >> 8);
        }
      }
      // Both vector forms where the processor has AVX2, the SSE2 one alone elsewhere.
      for (bool wide : {true, false}) {
        std::vector<uint8_t> darkened = pixels;
        darken_by_mask(darkened.data(), mask.data(), count, k, wide);
        ASSERT_EQ(darkened, expected) << (wide ? "wide" : "narrow");
      }
    }
  }
}

// Random RGBA frames (alpha included), pictures and masks; the masks have runs of zeros as the
// middle of the vignette has.
struct FusedCase {
  int32_t width;
  int32_t height;
  FrameBuffer frame;
  std::vector<uint8_t> image;
  std::vector<uint8_t> mask;
};

FusedCase random_case(std::mt19937& rng, int32_t width, int32_t height) {
  std::uniform_int_distribution<int> byte(0, 255);
  FusedCase c{width, height, FrameBuffer(width, height), {}, {}};
  for (auto& b : c.frame.pixels()) b = static_cast<uint8_t>(byte(rng));
  c.image.resize(static_cast<size_t>(width) * height * 4);
  for (auto& b : c.image) b = static_cast<uint8_t>(byte(rng));
  c.mask.resize(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < c.mask.size(); ++i) {
    c.mask[i] = (i / 9) % 3 == 0 ? 0 : static_cast<uint8_t>(byte(rng));
  }
  return c;
}

std::vector<uint8_t> bytes_of(const FrameBuffer& frame) {
  return {frame.pixels().begin(), frame.pixels().end()};
}

TEST(PixelOpsTest, FusedPassesMatchTheirPrimitives) {
  std::mt19937 rng(11);
  for (uint32_t a : {1u, 77u, 128u, 255u, 256u}) {
    for (uint32_t k : {1u, 128u, 256u}) {
      for (auto [w, h] : {std::pair{1, 1}, std::pair{7, 3}, std::pair{37, 5}, std::pair{64, 4}}) {
        SCOPED_TRACE(testing::Message() << "a " << a << " k " << k << " size " << w << "x" << h);
        const float opacity = static_cast<float>(a) / 256.0f;
        const size_t count = static_cast<size_t>(w) * h;

        FusedCase c = random_case(rng, w, h);
        FrameBuffer expected = c.frame;
        blit_image(expected, c.image, w, h, 0, 0, opacity, ImageAlpha::Ignore);
        darken_by_mask(expected.pixels().data(), c.mask.data(), count, k);
        blend_then_darken(c.frame.pixels().data(), c.image.data(), c.mask.data(), count, a, k);
        ASSERT_EQ(bytes_of(c.frame), bytes_of(expected));

        if (a >= 256) continue;
        FusedCase f = random_case(rng, w, h);
        FrameBuffer faded = f.frame;
        fill_rect(faded, Rgb{0, 0, 0}, 0, 0, static_cast<float>(w), static_cast<float>(h), opacity);
        blit_image(faded, f.image, w, h, 0, 0, opacity, ImageAlpha::Ignore);
        fade_over_black(f.frame.pixels().data(), f.image.data(), count, a);
        ASSERT_EQ(bytes_of(f.frame), bytes_of(faded));
      }
    }
  }
}

}  // namespace
}  // namespace vesperine
