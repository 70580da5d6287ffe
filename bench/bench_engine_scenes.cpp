// The reference scenes, each one render of both outputs, at 720p and 1080p, with same-picture
// mode on (1) and off (0). Pictures are fitted before timing starts (that happens once, off the
// tick): the warm-up renders the first half minute of the scene, so a picture that only comes
// up later (the break's picture ad) is ready too. The slow zoom scales the picture on every
// render, as it does live. The fades are timed mid-fade: their time runs over the half second
// after the fade began, again and again.
//
// x_floor is the (wall) time of one render as a multiple of copying two frames of the same size
// (the memory-copy floor, measured in the same run, as BM_Memcpy1080p does at 1080p). x_cairo is
// the time of one render as a multiple of Cairo's for the same scene (BM_Cairo_*, run before
// these in the same process; see bench_cairo_anchor.cpp). The time columns are wall time and
// the CPU time of the whole process, band threads included.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "cairo_anchor.h"
#include "engine/canvas.h"
#include "engine/frame_pool.h"
#include "engine/render_pair.h"
#include "scenes/reference_scenes.h"

namespace vesperine {
namespace {

using SceneFn = LiveState (*)(uint32_t, uint32_t, bool);
using Clock = std::chrono::steady_clock;

// Nanoseconds to copy two frames of `bytes` there and back, the median of a few tries.
double copy_floor_ns(size_t bytes) {
  static std::map<size_t, double> known;
  if (auto found = known.find(bytes); found != known.end()) return found->second;
  std::vector<unsigned char> a(bytes, 7);
  std::vector<unsigned char> b(bytes, 1);
  std::vector<double> tries;
  for (int i = 0; i < 31; ++i) {
    const auto start = Clock::now();
    std::memcpy(b.data(), a.data(), bytes);
    std::memcpy(a.data(), b.data(), bytes);
    benchmark::ClobberMemory();
    tries.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
  }
  std::nth_element(tries.begin(), tries.begin() + 15, tries.end());
  return known[bytes] = tries[15];
}

// `cycle` > 0: the time runs over kSceneTime .. + cycle again and again (a fade held mid-way).
void run_scene(benchmark::State& state, SceneFn scene, double cycle = 0.0) {
  const auto width = static_cast<uint32_t>(state.range(0));
  const auto height = static_cast<uint32_t>(state.range(1));
  const bool mirror = state.range(2) != 0;
  const LiveState live = scene(width, height, mirror);
  Canvas canvas;
  scenes::PatternSources sources;
  sources.frame_width = width;
  sources.frame_height = height;
  // Buffers come from a pool and the last pair published is held, as in the compositor.
  FramePool pool;
  SharedFrame screen;
  SharedFrame stream;
  double t = scenes::kSceneTime;
  const auto render = [&] {
    PublishedPair frames = render_and_publish(canvas, pool, width, height, live, t, sources);
    screen = std::move(frames.screen);
    stream = std::move(frames.stream);
  };
  for (int pass = 0; pass < 200; ++pass) {
    bool loading = false;
    for (t = scenes::kSceneTime; t < scenes::kSceneTime + 30.0; t += 0.5) {
      render();
      loading = loading || canvas.pictures_loading();
    }
    if (!loading) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const double floor_ns = copy_floor_ns(size_t{width} * height * 4);
  t = scenes::kSceneTime;
  int64_t frame = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    render();
    benchmark::DoNotOptimize(screen->data());
    benchmark::DoNotOptimize(stream->data());
    ++frame;
    t = scenes::kSceneTime + (cycle > 0.0 ? std::fmod(frame / 30.0, cycle) : frame / 30.0);
  }
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  if (frame > 0) state.counters["x_floor"] = ns / static_cast<double>(frame) / floor_ns;
  if (const auto cairo = bench::cairo_render_ns(live); cairo && frame > 0) {
    state.counters["x_cairo"] = ns / static_cast<double>(frame) / *cairo;
  }
}

void BM_Scene_Welcome(benchmark::State& state) { run_scene(state, scenes::welcome); }
void BM_Scene_Lyrics(benchmark::State& state) { run_scene(state, scenes::lyrics); }
void BM_Scene_Scripture(benchmark::State& state) { run_scene(state, scenes::scripture); }
void BM_Scene_Break(benchmark::State& state) { run_scene(state, scenes::break_with_ads); }
void BM_Scene_SlideFade(benchmark::State& state) { run_scene(state, scenes::slide_fade, 0.5); }
void BM_Scene_BackgroundFade(benchmark::State& state) {
  run_scene(state, scenes::background_fade, 0.5);
}
void BM_Scene_SlowZoomFull(benchmark::State& state) { run_scene(state, scenes::slow_zoom_full); }
void BM_Scene_ZoomedFade(benchmark::State& state) { run_scene(state, scenes::zoomed_fade, 0.5); }

void scene_args(benchmark::internal::Benchmark* b) {
  for (int mirror : {1, 0}) {
    b->Args({1280, 720, mirror});
    b->Args({1920, 1080, mirror});
  }
  // Wall time, and the CPU time of the whole process: the band threads' share shows there.
  b->ArgNames({"w", "h", "mirror"})
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MeasureProcessCPUTime();
}

BENCHMARK(BM_Scene_Welcome)->Apply(scene_args);
BENCHMARK(BM_Scene_Lyrics)->Apply(scene_args);
BENCHMARK(BM_Scene_Scripture)->Apply(scene_args);
BENCHMARK(BM_Scene_Break)->Apply(scene_args);
BENCHMARK(BM_Scene_SlideFade)->Apply(scene_args);
BENCHMARK(BM_Scene_BackgroundFade)->Apply(scene_args);
BENCHMARK(BM_Scene_SlowZoomFull)->Apply(scene_args);
BENCHMARK(BM_Scene_ZoomedFade)->Apply(scene_args);

}  // namespace
}  // namespace vesperine
