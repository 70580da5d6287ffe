/*
 * Resizes a picture of one colour to several sizes and expects that exact colour in every target
 * pixel, since a weighted average of equal values is the value itself when the weights add up to
 * one.
 */
#include "util/resize_rgba.h"

#include <gtest/gtest.h>

#include <vector>

namespace vesperine {
namespace {

struct Sizes {
  uint32_t from_w, from_h, to_w, to_h;
};

// Ordinary photo fits, among them shrink factors where the packaged library's own check of its
// filter weights ended the program.
class ResizeRgba : public testing::TestWithParam<Sizes> {};

TEST_P(ResizeRgba, AFlatPictureStaysFlatAtEverySize) {
  const Sizes s = GetParam();
  // Widening the first factor makes the whole product size_t; 900 x 700 at 4 bytes a pixel is
  // 2,520,000 bytes.
  std::vector<uint8_t> source(size_t{s.from_w} * s.from_h * 4);
  for (size_t i = 0; i < source.size(); i += 4) {
    source[i] = 200;
    source[i + 1] = 100;
    source[i + 2] = 50;
    source[i + 3] = 255;
  }
  std::vector<uint8_t> target(size_t{s.to_w} * s.to_h * 4);
  ASSERT_TRUE(resize_rgba(source.data(), s.from_w, s.from_h, target.data(), s.to_w, s.to_h));
  for (size_t i = 0; i < target.size(); i += 4) {
    // Compared exactly, so a channel that is off by one from rounding fails too.
    ASSERT_EQ(target[i], 200);
    ASSERT_EQ(target[i + 1], 100);
    ASSERT_EQ(target[i + 2], 50);
    ASSERT_EQ(target[i + 3], 255);
  }
}

INSTANTIATE_TEST_SUITE_P(Fits, ResizeRgba,
                         testing::Values(Sizes{900, 700, 772, 600}, Sizes{1000, 700, 858, 600},
                                         Sizes{900, 700, 700, 600}, Sizes{1920, 1080, 640, 360},
                                         Sizes{320, 240, 1280, 960}, Sizes{1, 1, 3, 2}));

}  // namespace
}  // namespace vesperine
