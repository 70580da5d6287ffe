// Four reference scenes, each one render of both outputs, at 720p and 1080p, with same-picture
// mode on (1) and off (0). Pictures are fitted before timing starts (that happens once, off the
// tick): the warm-up renders the first half minute of the scene, so a picture that only comes
// up later (the break's picture ad) is ready too. The slow zoom scales the picture on every
// render, as it does live.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "engine/canvas.h"
#include "scenes/reference_scenes.h"

namespace vesperine {
namespace {

using SceneFn = LiveState (*)(uint32_t, uint32_t, bool);

void run_scene(benchmark::State& state, SceneFn scene) {
  const auto width = static_cast<uint32_t>(state.range(0));
  const auto height = static_cast<uint32_t>(state.range(1));
  const bool mirror = state.range(2) != 0;
  const LiveState live = scene(width, height, mirror);
  Canvas canvas;
  scenes::PatternSources sources;
  sources.frame_width = width;
  sources.frame_height = height;
  FrameBytes screen(size_t{width} * height * 4);
  FrameBytes stream(size_t{width} * height * 4);
  double t = scenes::kSceneTime;
  const auto render = [&] {
    canvas.begin_render();
    canvas.render_output(screen, width, height, live, 0, t, sources);
    canvas.render_output(stream, width, height, live, 1, t, sources);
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
  t = scenes::kSceneTime;
  for (auto _ : state) {
    render();
    benchmark::DoNotOptimize(screen.data());
    benchmark::DoNotOptimize(stream.data());
    t += 1.0 / 30.0;
  }
}

void BM_Scene_Welcome(benchmark::State& state) { run_scene(state, scenes::welcome); }
void BM_Scene_Lyrics(benchmark::State& state) { run_scene(state, scenes::lyrics); }
void BM_Scene_Scripture(benchmark::State& state) { run_scene(state, scenes::scripture); }
void BM_Scene_Break(benchmark::State& state) { run_scene(state, scenes::break_with_ads); }

void scene_args(benchmark::internal::Benchmark* b) {
  for (int mirror : {1, 0}) {
    b->Args({1280, 720, mirror});
    b->Args({1920, 1080, mirror});
  }
  b->ArgNames({"w", "h", "mirror"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Scene_Welcome)->Apply(scene_args);
BENCHMARK(BM_Scene_Lyrics)->Apply(scene_args);
BENCHMARK(BM_Scene_Scripture)->Apply(scene_args);
BENCHMARK(BM_Scene_Break)->Apply(scene_args);

}  // namespace
}  // namespace vesperine
