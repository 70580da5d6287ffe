// Golden pictures, one per kind of layer, at 640 x 360. A render matches its golden file when
// at most 0.1 % of its pixels differ by more than 2 in any channel (text edges may move by a
// rounding step between compilers). Regenerate on purpose only:
//   VESPERINE_UPDATE_GOLDEN=1 build/tests/test_engine --gtest_filter='Golden*'
// and look at every changed picture before committing it.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/canvas.h"
#include "render_until_loaded.h"
#include "scenes/reference_scenes.h"
#include "support/temp_dir.h"

namespace vesperine {
namespace {

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 360;

struct Golden {
  const char* name;
  LiveState live;
  int output;
};

// Renders until every picture it needs has been fitted (bounded), then once more.
FrameBytes render_scene(const LiveState& live, int output) {
  Canvas canvas;
  scenes::PatternSources sources;
  sources.frame_width = kWidth;
  sources.frame_height = kHeight;
  FrameBytes pixels(size_t{kWidth} * kHeight * 4);
  test::render_until_loaded([&] {
    canvas.begin_render();
    canvas.render_output(pixels, 0, kWidth, kHeight, live, output, scenes::kSceneTime, sources);
    return canvas.pictures_loading();
  });
  canvas.begin_render();
  canvas.render_output(pixels, 0, kWidth, kHeight, live, output, scenes::kSceneTime, sources);
  return pixels;
}

LiveState picture_in_full_layout() {
  LiveState live = scenes::scripture(kWidth, kHeight, true);
  live.outputs[0].look.layout = SlideLayout::Full;
  return live;
}

// 8.35 s into the break: the picture ad fades in over the first text card.
LiveState break_crossfade() {
  LiveState live = scenes::break_with_ads(kWidth, kHeight, true);
  live.brk.show.t0 = scenes::kSceneTime - 8.35;
  return live;
}

TEST(GoldenTest, OnePicturePerKindOfLayer) {
  const Golden goldens[] = {
      {"welcome_title", scenes::welcome(kWidth, kHeight, true), 0},
      {"lyrics_band_graphics_stream", scenes::lyrics(kWidth, kHeight, false), 1},
      {"lyrics_full_screen", scenes::lyrics(kWidth, kHeight, false), 0},
      {"scripture_cover_picture", scenes::scripture(kWidth, kHeight, true), 0},
      {"picture_slow_zoom_full", picture_in_full_layout(), 0},
      {"break_ads_countdown", scenes::break_with_ads(kWidth, kHeight, true), 0},
      {"break_crossfade_to_picture", break_crossfade(), 0},
      {"break_slate", scenes::break_slate(kWidth, kHeight), 0},
      {"side_panel_title_captions", scenes::side_panel(kWidth, kHeight), 0},
      {"corner_picture", scenes::side_panel(kWidth, kHeight), 1},
  };
  const bool update = std::getenv("VESPERINE_UPDATE_GOLDEN") != nullptr;
  const std::filesystem::path dir = test::source_path("tests/engine/golden");
  for (const Golden& golden : goldens) {
    SCOPED_TRACE(golden.name);
    const FrameBytes pixels = render_scene(golden.live, golden.output);
    const std::filesystem::path path = dir / (std::string(golden.name) + ".png");
    if (update) {
      std::filesystem::create_directories(dir);
      ASSERT_NE(stbi_write_png(path.c_str(), kWidth, kHeight, 4, pixels.data(), kWidth * 4), 0);
      continue;
    }
    int w = 0;
    int h = 0;
    int channels = 0;
    std::unique_ptr<uint8_t, void (*)(void*)> expected(
        stbi_load(path.c_str(), &w, &h, &channels, 4), stbi_image_free);
    ASSERT_TRUE(expected) << "missing golden picture " << path;
    ASSERT_EQ(w, static_cast<int>(kWidth));
    ASSERT_EQ(h, static_cast<int>(kHeight));
    size_t differing = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
      for (size_t c = 0; c < 4; ++c) {
        if (std::abs(int{pixels[i + c]} - int{expected.get()[i + c]}) > 2) {
          ++differing;
          break;
        }
      }
    }
    const size_t allowed = size_t{kWidth} * kHeight / 1000;
    if (differing > allowed) {
      // Leave the render next to the build for a look.
      const std::string actual =
          std::string(VESPERINE_BINARY_DIR) + "/" + golden.name + ".actual.png";
      stbi_write_png(actual.c_str(), kWidth, kHeight, 4, pixels.data(), kWidth * 4);
      ADD_FAILURE() << differing << " pixels differ (at most " << allowed << "); render written to "
                    << actual;
    }
  }
}

}  // namespace
}  // namespace vesperine
