// The wide (AVX2) and the narrow (SSE2 and plain) forms of the scaling row kernels give the
// same integers; the reference comparisons only reach the form this processor picks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "canvas/scale_rows.h"
#include "canvas/shade_rows.h"

namespace vesperine::raster {
namespace {

// filter_across's weights of pixel i for w = 0..127.
void set_weight(std::vector<uint16_t>& weights, size_t i, uint16_t w) {
  for (size_t k = 0; k < 4; ++k) {
    weights[8 * i + k] = static_cast<uint16_t>(128 - w);
    weights[8 * i + 4 + k] = w;
  }
}

TEST(ScaleKernels, WideAndNarrowAgree) {
#if VESPERINE_RASTER_AVX2
  if (!cpu_has_avx2()) GTEST_SKIP() << "no AVX2 here";
  std::mt19937 gen(11);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  for (int it = 0; it < 200; ++it) {
    const size_t n = static_cast<size_t>(pick(0, 70));
    const int src_pixels = pick(2, 90);
    std::vector<uint8_t> src(static_cast<size_t>(src_pixels) * 4);
    for (auto& b : src) b = static_cast<uint8_t>(pick(0, 255));
    std::vector<int32_t> col(n);
    std::vector<uint16_t> weights(n * 8);
    for (size_t i = 0; i < n; ++i) {
      col[i] = pick(0, src_pixels - 2);
      set_weight(weights, i, static_cast<uint16_t>(pick(0, 127)));
    }
    std::vector<uint16_t> narrow(n * 4), wide(n * 4);
    filter_across(src.data(), col.data(), weights.data(), n, narrow.data(), false);
    filter_across(src.data(), col.data(), weights.data(), n, wide.data(), true);
    ASSERT_EQ(narrow, wide) << "filter_across, iteration " << it;

    std::vector<uint16_t> h0(n * 4), h1(n * 4);
    // Rows as filter_across leaves them (at most 32640), the extremes often.
    const auto lane = [&] { return static_cast<uint16_t>(pick(0, 3) == 0 ? 32640 * pick(0, 1) : pick(0, 32640)); };
    for (auto& v : h0) v = lane();
    for (auto& v : h1) v = lane();
    const auto wy = static_cast<uint32_t>(pick(0, 255));
    std::vector<uint8_t> out_narrow(n * 4), out_wide(n * 4);
    combine_down(h0.data(), h1.data(), wy, n, out_narrow.data(), false);
    combine_down(h0.data(), h1.data(), wy, n, out_wide.data(), true);
    ASSERT_EQ(out_narrow, out_wide) << "combine_down, iteration " << it;

    std::vector<uint8_t> mask(n);
    for (auto& m : mask) m = static_cast<uint8_t>(pick(0, 3) == 0 ? 0 : pick(0, 255));
    const auto keep = static_cast<uint32_t>(pick(0, 3) == 0 ? 256 : pick(0, 256));
    const auto k = static_cast<uint32_t>(pick(0, 256));
    const uint8_t* shade_mask = pick(0, 4) == 0 ? nullptr : mask.data();
    std::vector<uint8_t> under(n * 4);
    for (auto& b : under) b = static_cast<uint8_t>(pick(0, 255));
    const uint8_t* under_ptr = pick(0, 1) == 0 ? nullptr : under.data();
    const auto a = static_cast<uint32_t>(pick(1, 255));
    std::vector<uint8_t> shade_narrow(n * 4), shade_wide(n * 4);
    shade_store(shade_narrow.data(), under_ptr, out_wide.data(), a, shade_mask, n, keep, k, false);
    shade_store(shade_wide.data(), under_ptr, out_wide.data(), a, shade_mask, n, keep, k, true);
    ASSERT_EQ(shade_narrow, shade_wide) << "shade_store, iteration " << it;

    // Combined and shaded in one step, over the frame's own pixels or not: what the two steps
    // give one after the other.
    std::vector<uint8_t> two_steps = under, one_step = under;
    const bool blend = under_ptr != nullptr;
    shade_store(two_steps.data(), blend ? two_steps.data() : nullptr, out_narrow.data(), a,
                shade_mask, n, keep, k, false);
    combine_shade(one_step.data(), blend, h0.data(), h1.data(), wy, a, shade_mask, n, keep, k,
                  true);
    ASSERT_EQ(two_steps, one_step) << "combine_shade, iteration " << it;
  }
#else
  GTEST_SKIP() << "no wide forms on this processor family";
#endif
}

// Filtering across from one load per pair of pixels gives filter_across's integers wherever
// the pairs fit a load: pictures enlarged or shrunk a little, columns clamped at the right edge,
// extreme pixels and weights. A shrink that skips source pixels is refused.
TEST(ScaleKernels, GroupLoadsAgreeWithGathers) {
#if VESPERINE_RASTER_AVX2
  if (!cpu_has_avx2()) GTEST_SKIP() << "no AVX2 here";
  std::mt19937 gen(12);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  const auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); };
  int refused = 0;
  for (int it = 0; it < 300; ++it) {
    const size_t n = static_cast<size_t>(pick(0, 70));
    const int src_pixels = pick(2, 90);
    std::vector<uint8_t> src(static_cast<size_t>(src_pixels) * 4);
    for (auto& b : src) b = static_cast<uint8_t>(pick(0, 2) == 0 ? 255 * pick(0, 1) : pick(0, 255));
    // Columns as a bilinear draw makes them: the scale, an offset, clamped at both ends.
    const float sx = real(0.2f, 2.6f);
    const float x = real(-20.0f, 20.0f);
    std::vector<int32_t> col(n);
    std::vector<uint16_t> weights(n * 8);
    int32_t widest_step = 0;
    for (size_t i = 0; i < n; ++i) {
      const float fx = std::clamp((static_cast<float>(i) + 0.5f - x) * sx - 0.5f, 0.0f,
                                  static_cast<float>(src_pixels - 2));
      col[i] = static_cast<int32_t>(fx);
      if (i > 0) widest_step = std::max(widest_step, col[i] - col[i - 1]);
      const auto w = static_cast<uint16_t>((fx - static_cast<float>(col[i])) * 128.0f);
      set_weight(weights, i, pick(0, 4) == 0 ? static_cast<uint16_t>(127 * pick(0, 1)) : w);
    }
    std::vector<int32_t> group_source(n);
    std::vector<uint8_t> group_weight(n * 8);
    const bool fits = make_across_groups(col.data(), weights.data(), n, src_pixels,
                                         group_source.data(), group_weight.data());
    if (src_pixels >= 4 && widest_step <= 2) {
      ASSERT_TRUE(fits) << "iteration " << it;
    }
    if (!fits) {
      ++refused;
      continue;
    }
    std::vector<uint16_t> gathered(n * 4), paired(n * 4, 7);
    filter_across(src.data(), col.data(), weights.data(), n, gathered.data(), false);
    const size_t done = filter_across_groups_avx2(src.data(), group_source.data(),
                                                  group_weight.data(), n, paired.data());
    ASSERT_EQ(done, n - n % 4);
    filter_across(src.data(), col.data() + done, weights.data() + 8 * done, n - done,
                  paired.data() + 4 * done, false);
    ASSERT_EQ(gathered, paired) << "iteration " << it << ", scale " << sx;
  }
  EXPECT_GT(refused, 0);  // the strong shrinks reached the refusal
#else
  GTEST_SKIP() << "no wide forms on this processor family";
#endif
}

}  // namespace
}  // namespace vesperine::raster
