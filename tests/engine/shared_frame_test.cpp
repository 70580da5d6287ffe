// The compositor loop with the real canvas: when the stream's picture is the screen's byte for
// byte, both outputs publish the one frame; otherwise the stream gets its own. Either way each
// published picture and the sources on air are what drawing each output in full gives.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/canvas.h"
#include "engine/compositor.h"
#include "engine/engine.h"
#include "fakes.h"
#include "render_until_loaded.h"
#include "scenes/reference_scenes.h"

namespace vesperine {
namespace {

constexpr uint32_t kW = 160;
constexpr uint32_t kH = 90;

// The loop renders at the clock's time: the scenes' own.
constexpr int64_t kSceneNs = static_cast<int64_t>(scenes::kSceneTime * 1e9);

FrameBytes bytes_of(const FrameBuffer& frame) {
  return FrameBytes(frame.pixels().begin(), frame.pixels().end());
}

struct SharingCase {
  const char* name;
  LiveState live;
  bool one_frame;
};

std::vector<SharingCase> sharing_cases() {
  std::vector<SharingCase> cases;
  cases.push_back({"same-picture mode", scenes::slide_fade(kW, kH, true), true});
  LiveState alike = scenes::slide_fade(kW, kH, false);
  alike.outputs[1] = alike.outputs[0];
  cases.push_back({"two records alike", alike, true});

  LiveState badge = scenes::slide_fade(kW, kH, true);
  badge.is_live = true;
  badge.logo.show = Showable{true, scenes::kSceneTime - 10.0};
  cases.push_back({"live badge on the stream", badge, false});

  // The stream's own look (another font, the lower third) and picture.
  LiveState differ = scenes::slide_fade(kW, kH, false);
  differ.outputs[1].background = Background::video("/stream.mp4");
  cases.push_back({"records differ", differ, false});

  // Under a break covering both, the stream's own record is still drawn for its sources.
  LiveState covered = scenes::break_with_ads(kW, kH, false);
  covered.outputs[1].background = Background::video("/stream.mp4");
  cases.push_back({"break covers records that differ", covered, true});
  return cases;
}

TEST(SharedFrameTest, OneFrameServesBothOutputsExactlyWhenThePicturesAreTheSame) {
  for (const SharingCase& c : sharing_cases()) {
    SCOPED_TRACE(c.name);
    scenes::PatternSources sources;
    sources.frame_width = kW;
    sources.frame_height = kH;
    // Both canvases fit their pictures before the loop starts.
    Canvas canvas;
    Canvas apart;
    test::render_until_loaded([&] {
      FrameBytes scratch(size_t{kW} * kH * 4);
      canvas.begin_render();
      canvas.render_output(scratch, 0, kW, kH, c.live, 0, scenes::kSceneTime, sources);
      FrameBuffer screen(kW, kH);
      apart.begin_render();
      apart.render_output(screen, c.live, 0, scenes::kSceneTime, sources);
      return canvas.pictures_loading() || apart.pictures_loading();
    });

    test::FakeClock clock;
    clock.now = kSceneNs;
    test::FakeSourceSync sync;
    auto engine = Engine::create(c.live, {}, [&clock] { return clock.seconds(); });
    CompositorLoop loop(engine, CompositorPorts{&clock, &canvas, &sync, &sources});
    // Two renders: the second draws into recycled buffers.
    for (int tick = 0; tick < 2; ++tick) {
      ASSERT_TRUE(loop.tick());
      const double t = clock.seconds();
      EXPECT_EQ(same_picture_on_both(c.live, t), c.one_frame);
      const OutputFrames frames = engine->frames();
      ASSERT_TRUE(frames.screen && frames.stream);
      EXPECT_EQ(frames.screen.get() == frames.stream.get(), c.one_frame);

      FrameBuffer screen(kW, kH);
      FrameBuffer stream(kW, kH);
      apart.begin_render();
      apart.render_output(screen, c.live, 0, t, sources);
      apart.render_output(stream, c.live, 1, t, sources);
      EXPECT_EQ(*frames.screen, bytes_of(screen));
      EXPECT_EQ(*frames.stream, bytes_of(stream));
      std::vector<std::string> on_air;
      for (const auto& entry : apart.used_sources()) on_air.push_back(entry.first);
      ASSERT_FALSE(sync.calls.empty());
      EXPECT_EQ(sync.calls.back().on_air, on_air);
    }
  }
}

}  // namespace
}  // namespace vesperine
