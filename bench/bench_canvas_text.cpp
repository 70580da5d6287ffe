// Slide text at 1080p: fitting and drawing a lyrics block with shadow and outline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "canvas/frame_buffer.h"
#include "text/text_renderer.h"

namespace {

// The least disturbed repetition, for figures taken on a shared machine.
double min_of(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

using namespace vesperine;

constexpr const char* kLyrics =
    "Amazing grace how sweet the sound\n"
    "That saved a wretch like me\n"
    "I once was lost but now am found\n"
    "Was blind but now I see\n"
    "Through many dangers toils and snares\n"
    "I have already come";

// The full-area lyrics path at 1080p: fit into 0.84 x 1920 by 0.72 x 1080 from 99 px down to
// 36 px, then draw centred with shadow and outline (10 passes of the glyphs).
void BM_LyricsBlock1080p(benchmark::State& state) {
  TextRenderer text;
  FrameBuffer frame(1920, 1080);
  frame.clear_opaque_black();
  const float iw = 1920 * 0.84f;
  const TextStyle style{1.0f, Rgb{255, 255, 255}, true, true};
  size_t lines = 0;
  for (auto _ : state) {
    const TextBlock block = text.fit_text(kFontFigtree, kLyrics, iw, 0.72f * 1080, 99, 36);
    lines = block.lines.size();
    text.draw_text_with_effects(frame, block, TextAlign::Center, style, 153.6f, 150, iw);
    benchmark::ClobberMemory();
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_LyricsBlock1080p)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", min_of);

// Fitting alone (a re-wrap per size tried).
void BM_LyricsFit1080p(benchmark::State& state) {
  TextRenderer text;
  for (auto _ : state) {
    benchmark::DoNotOptimize(text.fit_text(kFontFigtree, kLyrics, 1920 * 0.84f, 0.72f * 1080, 99, 36));
  }
}
BENCHMARK(BM_LyricsFit1080p)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", min_of);

}  // namespace
