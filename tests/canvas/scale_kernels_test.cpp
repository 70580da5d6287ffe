// The wide (AVX2) and the narrow (SSE2 and plain) forms of the scaling row kernels give the
// same integers; the reference comparisons only reach the form this processor picks.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "canvas/scale_rows.h"
#include "canvas/shade_rows.h"

namespace vesperine::raster {
namespace {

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
      const auto wx = static_cast<uint16_t>(pick(0, 255));
      for (size_t k = 0; k < 4; ++k) {
        weights[8 * i + k] = static_cast<uint16_t>(256 - wx);
        weights[8 * i + 4 + k] = wx;
      }
    }
    std::vector<uint16_t> narrow(n * 4), wide(n * 4);
    filter_across(src.data(), col.data(), weights.data(), n, narrow.data(), false);
    filter_across(src.data(), col.data(), weights.data(), n, wide.data(), true);
    ASSERT_EQ(narrow, wide) << "filter_across, iteration " << it;

    std::vector<uint16_t> h0(n * 4), h1(n * 4);
    for (auto& v : h0) v = static_cast<uint16_t>(pick(0, 65280));
    for (auto& v : h1) v = static_cast<uint16_t>(pick(0, 65280));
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
  }
#else
  GTEST_SKIP() << "no wide forms on this processor family";
#endif
}

}  // namespace
}  // namespace vesperine::raster
