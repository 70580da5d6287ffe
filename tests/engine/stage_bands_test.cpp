// Moving stages (fades, slow zoom, panels) are drawn band by band; they must give the bytes of
// the same layers drawn over the whole frame at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "engine/canvas.h"
#include "engine/layers.h"
#include "render_until_loaded.h"
#include "scenes/reference_scenes.h"

namespace vesperine {
namespace {

constexpr int32_t kW = 320;
constexpr int32_t kH = 600;  // tall enough for several bands

// Renders until the canvas has every picture of the scene.
void warm(Canvas& canvas, const LiveState& live, double t, scenes::PatternSources& sources) {
  test::render_until_loaded([&] {
    FrameBuffer frame(kW, kH);
    canvas.begin_render();
    canvas.render_output(frame, live, 0, t, sources);
    return canvas.pictures_loading();
  });
}

struct Case {
  const char* name;
  LiveState live;
  double t;
};

LiveState with_background(Background bg, Background prev, Transition transition, bool zoom,
                          SlideLayout layout) {
  LiveState live = scenes::background_fade(kW, kH, true);
  OutputLive& o = live.outputs[0];
  o.background = std::move(bg);
  o.prev_background = std::move(prev);
  o.transition = transition;
  o.look.slow_zoom = zoom;
  o.look.layout = layout;
  return live;
}

TEST(StageBands, SameBytesAsOneWholePass) {
  const Background photo = Background::image("pattern:1920:1200");
  const Background other = Background::image("pattern:480:270");
  const Background gradient = Background::gradient({10, 20, 30}, {200, 100, 50});
  const Background colour = Background::color({90, 10, 160});
  LiveState two = scenes::background_fade(kW, kH, true);
  two.outputs[0].pip = other;
  two.outputs[0].pip_layout = PipLayout::Side;
  two.outputs[0].pip_t0 = scenes::kSceneTime - 0.2;
  const Case cases[] = {
      {"picture fade", scenes::background_fade(kW, kH, true), scenes::kSceneTime + 0.2},
      {"slow zoom", scenes::slow_zoom_full(kW, kH, true), scenes::kSceneTime + 3.3},
      {"zoomed fade", with_background(photo, other, Transition::Fade, true, SlideLayout::Full),
       scenes::kSceneTime + 0.1},
      {"gradient to colour", with_background(colour, gradient, Transition::Fade, false,
                                             SlideLayout::LowerThird),
       scenes::kSceneTime + 0.3},
      {"push", with_background(photo, gradient, Transition::Push, true, SlideLayout::Full),
       scenes::kSceneTime + 0.25},
      {"rise", with_background(gradient, photo, Transition::Rise, false, SlideLayout::Full),
       scenes::kSceneTime + 0.25},
      {"wipe", with_background(other, photo, Transition::Wipe, true, SlideLayout::Cover),
       scenes::kSceneTime + 0.25},
      {"two pictures", two, scenes::kSceneTime},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scenes::PatternSources sources;
    Canvas banded;
    Canvas whole;
    warm(banded, c.live, c.t, sources);
    warm(whole, c.live, c.t, sources);

    FrameBuffer a(kW, kH);
    banded.begin_render();
    banded.render_output(a, c.live, 0, c.t, sources);

    const OutputLive& o = c.live.outputs[0];
    const bool two_pictures = o.pip && o.pip_layout == PipLayout::Side;
    const float pa = static_cast<float>(ease((c.t - o.pip_t0) / 0.6));
    FrameBuffer b(kW, kH);
    whole.begin_render();
    b.clear_opaque_black();
    draw_background_stage(whole, b, o, StageFactors{0.0f, pa, two_pictures}, c.t, sources);
    if (!two_pictures) draw_layout_shading(whole, b, o.look, 0.0f);

    ASSERT_EQ(a.pixels().size(), b.pixels().size());
    size_t differ = 0;
    for (size_t i = 0; i < a.pixels().size(); ++i) differ += a.pixels()[i] != b.pixels()[i];
    EXPECT_EQ(differ, 0u);
  }
}

// Pictures covering the frame, settled or fading, are drawn with the layout's shading in one
// pass each; that must give the bytes of clearing, drawing the stage and shading it.
TEST(StageBands, ShadedPictureStageSameAsItsLayers) {
  const Background still = Background::image("pattern:1920:1200");
  const Background small = Background::image("pattern:480:270");
  const Background gradient = Background::gradient({10, 20, 30}, {200, 100, 50});
  struct Stage {
    const char* name;
    Background prev;
    Background cur;
    bool zoom;
    double since_change;  // seconds since the background changed (a fade lasts 0.6)
    bool moving;          // a fade or a zooming picture keeps the renders coming
  };
  const Stage stages[] = {
      {"settled zoom", gradient, still, true, 7.1, true},
      {"settled still", gradient, still, false, 7.1, false},
      {"settled gradient", still, gradient, true, 7.1, false},
      {"zoomed fade", small, still, true, 0.2, true},
      {"still fade", still, small, false, 0.3, true},
      {"gradient fade to zoom", gradient, still, true, 0.45, true},
      {"fade just begun", gradient, small, true, 0.0, true},
  };
  struct Shading {
    SlideLayout layout;
    float e;
    float dim;
    bool vignette;
  };
  const Shading shadings[] = {
      {SlideLayout::Full, 0.0f, 0.5f, true},        {SlideLayout::Full, 0.4f, 0.5f, true},
      {SlideLayout::Full, 1.0f, 1.0f, false},       {SlideLayout::LowerThird, 1.0f, 0.5f, true},
      {SlideLayout::Transparent, 1.0f, 0.5f, true}, {SlideLayout::Cover, 0.0f, 0.5f, true},
      {SlideLayout::SideLeft, 0.0f, 0.5f, true},
  };
  scenes::PatternSources sources;
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.name);
    const double t = scenes::kSceneTime + 3.0;
    LiveState live = with_background(stage.cur, stage.prev, Transition::Fade, stage.zoom,
                                      SlideLayout::Full);
    live.outputs[0].bg_t0 = t - stage.since_change;
    const bool fading = stage.since_change < 0.6;
    Canvas canvas;
    warm(canvas, live, t, sources);
    for (const Shading& shading : shadings) {
      SCOPED_TRACE(static_cast<int>(shading.layout));
      SCOPED_TRACE(shading.e);
      OutputLive o = live.outputs[0];
      o.look.layout = shading.layout;
      o.look.dim = shading.dim;
      o.look.vignette = shading.vignette;

      FrameBuffer shaded(kW, kH);
      for (auto& b : shaded.pixels()) b = 77;  // every byte must be written
      canvas.begin_render();
      ASSERT_TRUE(draw_shaded_picture_stage(canvas, shaded, o, shading.e, fading, t, sources));
      EXPECT_EQ(canvas.animating(), stage.moving);

      FrameBuffer layered(kW, kH);
      layered.clear_opaque_black();
      draw_background_stage(canvas, layered, o, StageFactors{shading.e, 1.0f, false}, t, sources);
      draw_layout_shading(canvas, layered, o.look, shading.e);
      EXPECT_TRUE(std::equal(shaded.pixels().begin(), shaded.pixels().end(),
                             layered.pixels().begin()));
    }
  }
  // Stages it leaves to the layers: the backdrop or side panel coming with the text, another
  // transition than a fade, a colour.
  const double t = scenes::kSceneTime + 0.2;
  LiveState live = with_background(still, gradient, Transition::Push, true, SlideLayout::Cover);
  live.outputs[0].bg_t0 = scenes::kSceneTime;
  Canvas canvas;
  warm(canvas, live, t, sources);
  FrameBuffer frame(kW, kH);
  OutputLive o = live.outputs[0];
  EXPECT_FALSE(draw_shaded_picture_stage(canvas, frame, o, 0.5f, false, t, sources));
  o.look.layout = SlideLayout::SideRight;
  EXPECT_FALSE(draw_shaded_picture_stage(canvas, frame, o, 0.5f, false, t, sources));
  o.look.layout = SlideLayout::Full;
  EXPECT_FALSE(draw_shaded_picture_stage(canvas, frame, o, 0.5f, true, t, sources));
  o.background = Background::color({90, 10, 160});
  EXPECT_FALSE(draw_shaded_picture_stage(canvas, frame, o, 0.5f, false, t, sources));
}

}  // namespace
}  // namespace vesperine

namespace vesperine {
namespace {

// A new frame size: the canvas has the new size drawn once on a render-prep thread while the
// old size is still drawn, and takes over what that made (text and glyphs, plates, gradients,
// vignette, fitted pictures); the first render at the new size then makes none of them and
// draws everything at once, as a canvas that has long been at that size.
void check_size_change(const LiveState& live, bool has_plate) {
  scenes::PatternSources sources;
  const double t = scenes::kSceneTime;
  Canvas canvas;
  Canvas settled;
  for (Canvas* c : {&canvas, &settled}) {
    const int32_t w = c == &canvas ? 320 : 640;
    const int32_t h = c == &canvas ? 180 : 360;
    test::render_until_loaded([&] {
      FrameBuffer frame(w, h);
      c->begin_render();
      c->render_output(frame, live, 0, t, sources);
      c->render_output(frame, live, 1, t, sources);
      return c->pictures_loading();
    });
  }
  EXPECT_TRUE(canvas.ready_for_size(320, 180, live, t, sources));
  EXPECT_FALSE(canvas.ready_for_size(640, 360, live, t, sources));  // nothing of the new size exists yet
  EXPECT_EQ(canvas.frame_width(), 320u);  // still drawing the old size
  // Drawn ahead on its own thread: asked again, as the compositor does at every tick.
  ASSERT_TRUE(test::render_until_loaded([&] { return !canvas.ready_for_size(640, 360, live, t, sources); }));

  const size_t glyphs = canvas.text().glyph_cache_entries();
  const size_t plates = canvas.plate_count();
  const size_t gradients = canvas.gradient_count();
  EXPECT_GT(glyphs, 0u);
  EXPECT_EQ(plates > 0, has_plate);
  FrameBuffer first(640, 360);
  canvas.begin_render();
  canvas.render_output(first, live, 0, t, sources);
  EXPECT_FALSE(canvas.pictures_loading());
  EXPECT_EQ(canvas.text().glyph_cache_entries(), glyphs) << "no glyph rasterised on the tick";
  EXPECT_EQ(canvas.plate_count(), plates) << "no plate drawn on the tick";
  EXPECT_EQ(canvas.gradient_count(), gradients);
  FrameBuffer expected(640, 360);
  settled.begin_render();
  settled.render_output(expected, live, 0, t, sources);
  EXPECT_TRUE(std::equal(first.pixels().begin(), first.pixels().end(), expected.pixels().begin()));
}

TEST(SizeChange, MadeAheadOffTheTick) {
  LiveState moving = scenes::slide_fade(320, 180, true);
  moving.outputs[0].background = Background::image("pattern:1920:1200");
  moving.outputs[0].look.slow_zoom = true;  // no plate: every layer is drawn afresh
  moving.outputs[0].prev_background = Background::gradient({10, 20, 30}, {200, 100, 50});
  moving.outputs[0].bg_t0 = scenes::kSceneTime - 0.2;  // the gradient fades into the picture
  {
    SCOPED_TRACE("a moving picture");
    check_size_change(moving, false);
  }
  SCOPED_TRACE("a settled background");
  check_size_change(scenes::scripture(320, 180, false), true);
}

// Pictures that can be held back: while the gate is shut every picture asked for waits.
class GatedSources final : public RenderSources {
 public:
  CaptureFramePtr latest_frame(std::string_view key) override {
    std::lock_guard lock(inner_mutex_);
    return inner_.latest_frame(key);
  }
  PictureLookup get_picture(const std::string& path) override {
    {
      std::unique_lock lock(gate_mutex_);
      ++waiting_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return open_; });
      --waiting_;
    }
    std::lock_guard lock(inner_mutex_);
    return inner_.get_picture(path);
  }
  void set_open(bool open) {
    std::lock_guard lock(gate_mutex_);
    open_ = open;
    changed_.notify_all();
  }
  bool wait_for_a_waiter() {
    std::unique_lock lock(gate_mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return waiting_ > 0; });
  }

 private:
  std::mutex inner_mutex_;
  scenes::PatternSources inner_;
  std::mutex gate_mutex_;
  std::condition_variable changed_;
  bool open_ = true;
  int waiting_ = 0;
};

// Asking for yet another size (or the old one back) while a size is still being drawn ahead
// must not wait for that drawing: the tick would stall for a whole first render.
TEST(SizeChange, AnotherSizeDoesNotWaitForTheOneBeingDrawn) {
  GatedSources sources;
  const double t = scenes::kSceneTime;
  LiveState live = scenes::slide_fade(320, 180, true);
  live.outputs[0].background = Background::image("pattern:1920:1200");
  Canvas canvas;
  test::render_until_loaded([&] {
    FrameBuffer frame(320, 180);
    canvas.begin_render();
    canvas.render_output(frame, live, 0, t, sources);
    return canvas.pictures_loading();
  });
  sources.set_open(false);
  EXPECT_FALSE(canvas.ready_for_size(640, 360, live, t, sources));
  ASSERT_TRUE(sources.wait_for_a_waiter()) << "the size is drawn ahead on its own thread";

  for (const auto& [w, h] : {std::pair{800u, 450u}, std::pair{320u, 180u}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    auto asked = std::async(std::launch::async,
                            [&, w = w, h = h] { return canvas.ready_for_size(w, h, live, t, sources); });
    const bool returned = asked.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!returned) sources.set_open(true);  // let it end, so the failure is reported
    ASSERT_TRUE(returned) << "the compositor waited for a size it no longer wants";
    EXPECT_EQ(asked.get(), w == 320u);
    EXPECT_EQ(canvas.frame_width(), 320u);
  }
  sources.set_open(true);
}

}  // namespace
}  // namespace vesperine
