// The reference scenes drawn with Cairo 1.16 (loaded at run time from libcairo.so.2), the speed
// the compositor is held against: BM_Cairo_<scene> draws what BM_Scene_<scene> draws, both
// outputs per iteration, at the same sizes and times (see cairo_scene_painter.h for how).
// Where the compositor copies the screen's picture to the stream, the Cairo program copies it
// too; where the compositor keeps a settled background (and a settled slide) as a ready
// picture, the Cairo program keeps it as a surface and paints it.
//
// To compare, run both in one process, Cairo first (the default order does):
//   vesperine_bench --benchmark_filter='BM_(Cairo|Scene)_'
// Each BM_Scene_* with a Cairo twin then carries x_cairo = its time per render / Cairo's for the
// same scene (below 1: faster than Cairo). Without Cairo installed these benchmarks report
// "Cairo not found" and x_cairo is left out.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "cairo_anchor.h"
#include "cairo_library.h"
#include "cairo_scene_painter.h"
#include "scenes/reference_scenes.h"

namespace vesperine::bench {

namespace {

std::mutex& results_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<std::pair<LiveState, double>>& results() {
  static std::vector<std::pair<LiveState, double>> measured;
  return measured;
}

using SceneFn = LiveState (*)(uint32_t, uint32_t, bool);
using Clock = std::chrono::steady_clock;

// `cycle` > 0: the time runs over kSceneTime .. + cycle again and again (a fade held mid-way),
// as the scene benchmarks run it.
void run_cairo_scene(benchmark::State& state, SceneFn scene, double cycle = 0.0) {
  const CairoLibrary* cairo = cairo_library();
  if (!cairo) {
    state.SkipWithError("Cairo not found");
    return;
  }
  const auto width = static_cast<uint32_t>(state.range(0));
  const auto height = static_cast<uint32_t>(state.range(1));
  const LiveState live = scene(width, height, state.range(2) != 0);
  scenes::PatternSources sources;
  sources.frame_width = width;
  sources.frame_height = height;
  CairoScenePainter painter(*cairo, live, sources);
  // Fits the pictures, lays the text out and fills the caches before timing.
  for (double t = scenes::kSceneTime; t < scenes::kSceneTime + 1.0; t += 0.1) painter.render(t);
  double t = scenes::kSceneTime;
  int64_t frame = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    painter.render(t);
    benchmark::DoNotOptimize(painter.output(0));
    benchmark::DoNotOptimize(painter.output(1));
    ++frame;
    t = scenes::kSceneTime + (cycle > 0.0 ? std::fmod(frame / 30.0, cycle) : frame / 30.0);
  }
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  if (frame > 0) note_cairo_render_ns(live, ns / static_cast<double>(frame));
}

void BM_Cairo_Lyrics(benchmark::State& state) { run_cairo_scene(state, scenes::lyrics); }
void BM_Cairo_Scripture(benchmark::State& state) { run_cairo_scene(state, scenes::scripture); }
void BM_Cairo_SlideFade(benchmark::State& state) {
  run_cairo_scene(state, scenes::slide_fade, 0.5);
}
void BM_Cairo_BackgroundFade(benchmark::State& state) {
  run_cairo_scene(state, scenes::background_fade, 0.5);
}
void BM_Cairo_SlowZoomFull(benchmark::State& state) {
  run_cairo_scene(state, scenes::slow_zoom_full);
}
void BM_Cairo_ZoomedFade(benchmark::State& state) {
  run_cairo_scene(state, scenes::zoomed_fade, 0.5);
}

void cairo_args(benchmark::internal::Benchmark* b) {
  for (int mirror : {1, 0}) {
    b->Args({1280, 720, mirror});
    b->Args({1920, 1080, mirror});
  }
  b->ArgNames({"w", "h", "mirror"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Cairo_Lyrics)->Apply(cairo_args);
BENCHMARK(BM_Cairo_Scripture)->Apply(cairo_args);
BENCHMARK(BM_Cairo_SlideFade)->Apply(cairo_args);
BENCHMARK(BM_Cairo_BackgroundFade)->Apply(cairo_args);
BENCHMARK(BM_Cairo_SlowZoomFull)->Apply(cairo_args);
BENCHMARK(BM_Cairo_ZoomedFade)->Apply(cairo_args);

}  // namespace

void note_cairo_render_ns(const LiveState& live, double ns) {
  std::lock_guard lock(results_mutex());
  for (auto& [state, known] : results()) {
    if (state == live) {
      known = ns;
      return;
    }
  }
  results().emplace_back(live, ns);
}

std::optional<double> cairo_render_ns(const LiveState& live) {
  std::lock_guard lock(results_mutex());
  for (const auto& [state, ns] : results()) {
    if (state == live) return ns;
  }
  return std::nullopt;
}

}  // namespace vesperine::bench
