// One full render of both outputs (screen then stream) by the compositor's canvas, with the
// live state of a fresh start, at 720p and 1080p.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "engine/canvas.h"

namespace vesperine {
namespace {

class NoSources final : public RenderSources {
 public:
  CaptureFramePtr latest_frame(std::string_view) override { return nullptr; }
  PictureLookup get_picture(const std::string&) override { return {}; }
};

void BM_RenderBoth(benchmark::State& state) {
  const auto width = static_cast<uint32_t>(state.range(0));
  const auto height = static_cast<uint32_t>(state.range(1));
  LiveState live;
  live.canvas = {width, height};
  Canvas canvas;
  NoSources sources;
  FrameBytes screen(size_t{width} * height * 4);
  FrameBytes stream(size_t{width} * height * 4);
  double t = 100.0;
  for (auto _ : state) {
    canvas.begin_render();
    canvas.render_output(screen, 0, width, height, live, 0, t, sources);
    canvas.render_output(stream, 0, width, height, live, 1, t, sources);
    benchmark::DoNotOptimize(screen.data());
    benchmark::DoNotOptimize(stream.data());
    t += 1.0 / 30.0;
  }
}
BENCHMARK(BM_RenderBoth)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vesperine
