// The floor every frame-sized figure is compared with: copying two 1920x1080 RGBA frames.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

static void BM_Memcpy1080p(benchmark::State& state) {
  constexpr size_t kFrameBytes = size_t{1920} * 1080 * 4;
  std::vector<unsigned char> src(kFrameBytes, 7), dst(kFrameBytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kFrameBytes);
    std::memcpy(src.data(), dst.data(), kFrameBytes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy1080p)->Unit(benchmark::kMillisecond);
