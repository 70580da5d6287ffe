// Full-frame raster primitives at 1080p, one core. Compare with BM_Memcpy1080p.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstdint>
#include <vector>

#include "canvas/frame_buffer.h"

namespace {

// The least disturbed repetition, for figures taken on a shared machine.
double min_of(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

using vesperine::FrameBuffer;

std::vector<uint8_t> pattern_image(int32_t w, int32_t h) {
  std::vector<uint8_t> image(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + i / 4099);
  return image;
}

// The clear to opaque black that starts every output.
void BM_ClearFrame1080p(benchmark::State& state) {
  FrameBuffer frame(1920, 1080);
  for (auto _ : state) {
    frame.clear_opaque_black();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ClearFrame1080p)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", min_of);

// The black dim over a whole frame (a blend at alpha 0.25).
void BM_FillRectBlend1080p(benchmark::State& state) {
  FrameBuffer frame(1920, 1080);
  frame.clear_opaque_black();
  for (auto _ : state) {
    vesperine::fill_rect(frame, vesperine::Rgb{20, 30, 40}, 0, 0, 1920, 1080, 0.25f);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillRectBlend1080p)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", min_of);

// A frame-sized picture copied opaquely (a cached background).
void BM_BlitOpaque1080p(benchmark::State& state) {
  FrameBuffer frame(1920, 1080);
  const std::vector<uint8_t> image = pattern_image(1920, 1080);
  for (auto _ : state) {
    vesperine::blit_image(frame, image, 1920, 1080, 0, 0, 1.0f, vesperine::ImageAlpha::Ignore);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BlitOpaque1080p)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", min_of);

// A 2560 x 1600 picture to the full frame (slow zoom, or a screen source), bilinear.
void BM_DrawImageScaled1080p(benchmark::State& state) {
  FrameBuffer frame(1920, 1080);
  frame.clear_opaque_black();
  const std::vector<uint8_t> image = pattern_image(2560, 1600);
  for (auto _ : state) {
    vesperine::draw_image_scaled(frame, image, 2560, 1600, 0, 0, 1920, 1080, 1.0f);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawImageScaled1080p)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", min_of);

// A frame-sized picture slightly enlarged (the slow zoom of a cover picture).
void BM_DrawImageZoom1080p(benchmark::State& state) {
  FrameBuffer frame(1920, 1080);
  frame.clear_opaque_black();
  const std::vector<uint8_t> image = pattern_image(1920, 1080);
  for (auto _ : state) {
    vesperine::draw_image_scaled(frame, image, 1920, 1080, -48, -27, 2016, 1134, 1.0f);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawImageZoom1080p)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", min_of);

// The slow zoom as the stage draws it: enlarged, dimmed and darkened by the vignette in the
// same store (one core; the band threads share it live), opaque and, as in a fade, at 60 %.
void BM_DrawImageZoomShaded1080p(benchmark::State& state) {
  FrameBuffer frame(1920, 1080);
  frame.clear_opaque_black();
  const std::vector<uint8_t> image = pattern_image(1920, 1080);
  // A vignette's shape: zero in the middle, rising towards the edges.
  std::vector<uint8_t> mask(1920 * 1080);
  for (int32_t y = 0; y < 1080; ++y) {
    for (int32_t x = 0; x < 1920; ++x) {
      const float dx = (static_cast<float>(x) - 960.0f) / 960.0f;
      const float dy = (static_cast<float>(y) - 540.0f) / 540.0f;
      const float r = std::max(0.0f, dx * dx + dy * dy - 0.4f);
      mask[static_cast<size_t>(y) * 1920 + static_cast<size_t>(x)] =
          static_cast<uint8_t>(std::min(255.0f, r * 255.0f));
    }
  }
  const vesperine::StoreShade shade{64, mask, 166};
  const float opacity = static_cast<float>(state.range(0)) / 100.0f;
  for (auto _ : state) {
    vesperine::draw_image_scaled_shaded(frame, image, 1920, 1080, -30.5f, -17.25f, 1980.0f,
                                        1113.75f, opacity, shade);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawImageZoomShaded1080p)->Arg(100)->Arg(60)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", min_of);

// A 3840 x 2160 picture to the full frame: box averaging.
void BM_DrawImageBox1080p(benchmark::State& state) {
  FrameBuffer frame(1920, 1080);
  frame.clear_opaque_black();
  const std::vector<uint8_t> image = pattern_image(3840, 2160);
  for (auto _ : state) {
    vesperine::draw_image_scaled(frame, image, 3840, 2160, 0, 0, 1920, 1080, 1.0f);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawImageBox1080p)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", min_of);

}  // namespace
