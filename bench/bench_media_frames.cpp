// Per-frame costs of the media sources: cutting a window out of a 1080p screen frame (once per
// screen frame and window on air) and shrinking a large photo into the picture cache's bounds.
#include <benchmark/benchmark.h>
#include <stb_image_write.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "media/picture_cache.h"
#include "media/window_crop.h"
#include "support/crafted_pictures.h"

namespace {

vesperine::CaptureFrame noise_frame(uint32_t w, uint32_t h) {
  vesperine::CaptureFrame f;
  f.width = w;
  f.height = h;
  f.pixels.resize(size_t{w} * h * 4);
  std::mt19937 rng(1);
  for (auto& b : f.pixels) b = static_cast<uint8_t>(rng());
  return f;
}

void BM_WindowCrop1080p(benchmark::State& state) {
  const vesperine::CaptureFrame screen = noise_frame(1920, 1080);
  const vesperine::WindowCrop crop{"", 200, 150, 1000, 700, 1920, 1080};
  for (auto _ : state) benchmark::DoNotOptimize(vesperine::cut_window_crop(screen, crop));
}
BENCHMARK(BM_WindowCrop1080p)->Unit(benchmark::kMillisecond);

void BM_LoadAndShrinkPhoto(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() / "vesperine_bench_photo.png";
  const vesperine::CaptureFrame photo = noise_frame(4000, 3000);
  stbi_write_png(path.c_str(), 4000, 3000, 4, photo.pixels.data(), 4000 * 4);
  for (auto _ : state) benchmark::DoNotOptimize(vesperine::load_picture_file(path.string()));
  std::filesystem::remove(path);
}
BENCHMARK(BM_LoadAndShrinkPhoto)->Unit(benchmark::kMillisecond)->Iterations(3);

// A 24-megapixel camera photo: decoded whole by stb and shrunk (argument 0), or decoded at half
// size by FFmpeg and shrunk there (argument 1).
void BM_Load24MegapixelJpeg(benchmark::State& state) {
  const char* ffmpeg = "/usr/bin/ffmpeg";
  if (state.range(0) == 1 && !std::filesystem::exists(ffmpeg)) {
    state.SkipWithError("no /usr/bin/ffmpeg");
    return;
  }
  const auto path = std::filesystem::temp_directory_path() / "vesperine_bench_photo.jpg";
  constexpr int kW = 6000, kH = 4000;
  std::vector<uint8_t> px(size_t{kW} * kH * 3);
  std::mt19937 rng(1);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = &px[(size_t(y) * kW + x) * 3];
      const int grain = static_cast<int>(rng() % 24);
      p[0] = static_cast<uint8_t>(x * 200 / kW + grain);
      p[1] = static_cast<uint8_t>(y * 200 / kH + grain);
      p[2] = static_cast<uint8_t>((x + y) * 100 / (kW + kH) + grain);
    }
  }
  stbi_write_jpg(path.c_str(), kW, kH, 3, px.data(), 90);
  px = {};
  const std::string with = state.range(0) == 1 ? ffmpeg : "";
  for (auto _ : state) benchmark::DoNotOptimize(vesperine::load_picture_file(path.string(), with));
  std::filesystem::remove(path);
}
BENCHMARK(BM_Load24MegapixelJpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Tiny files declaring huge canvases are refused from their header (target: well under 100 ms).
void refuse_crafted(benchmark::State& state, const std::string& name, const std::string& bytes) {
  const auto path = std::filesystem::temp_directory_path() / name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  for (auto _ : state) {
    if (vesperine::load_picture_file(path.string())) state.SkipWithError("the canvas was decoded");
  }
  std::filesystem::remove(path);
}

void BM_RefuseTinyWebpCanvas(benchmark::State& state) {
  refuse_crafted(state, "vesperine_bench_canvas.webp", vesperine::test::tiny_webp_canvas(8174, 6099));
}
BENCHMARK(BM_RefuseTinyWebpCanvas)->Unit(benchmark::kMillisecond);

void BM_RefuseTinyTiffCanvas(benchmark::State& state) {
  refuse_crafted(state, "vesperine_bench_canvas.tif", vesperine::test::tiny_tiff_canvas(8000, 6000));
}
BENCHMARK(BM_RefuseTinyTiffCanvas)->Unit(benchmark::kMillisecond);

}  // namespace
