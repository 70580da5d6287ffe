// The vectorised darkening by the vignette mask against the literal formula on random input.
#include "engine/pixel_ops.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vesperine {
namespace {

TEST(PixelOpsTest, DarkenByMaskMatchesTheFormula) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> byte(0, 255);
  for (uint32_t k : {0u, 1u, 102u, 128u, 166u, 255u, 256u}) {
    for (size_t count : {0u, 1u, 3u, 4u, 5u, 37u, 1000u}) {
      SCOPED_TRACE(testing::Message() << "k " << k << " count " << count);
      std::vector<uint8_t> pixels(count * 4);
      std::vector<uint8_t> mask(count);
      for (auto& b : pixels) b = static_cast<uint8_t>(byte(rng));
      for (auto& m : mask) m = static_cast<uint8_t>(byte(rng));
      if (count > 0) mask[0] = 255;
      std::vector<uint8_t> expected = pixels;
      for (size_t i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c) {
          uint8_t& v = expected[i * 4 + c];
          v = static_cast<uint8_t>((v * (256 - ((mask[i] * k) >> 8))) >> 8);
        }
      }
      darken_by_mask(pixels.data(), mask.data(), count, k);
      ASSERT_EQ(pixels, expected);
    }
  }
}

}  // namespace
}  // namespace vesperine
