// Pool buffers drawn again: a buffer that last held a plate with text over it gets back only
// the rows that text covered. A run of renders through recycled buffers must give, frame by
// frame, exactly the bytes of drawing every frame in full; and two frames said to come from one
// plate must differ only in the rows either drew over it (the monitors compare only those).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/canvas.h"
#include "engine/frame_pool.h"
#include "engine/render_pair.h"
#include "render_until_loaded.h"
#include "scenes/reference_scenes.h"

namespace vesperine {
namespace {

constexpr double kT = scenes::kSceneTime;

struct Step {
  const char* what;
  LiveState live;
  double t;
};

Slide lyrics(std::string text) {
  Slide slide;
  slide.kind = SlideKind::Lyrics;
  slide.text = std::move(text);
  return slide;
}

// A service in small steps: fades between slides of other heights, a slide settling into its
// plate, graphics, black and a break over it, another background and another frame size.
std::vector<Step> service(uint32_t w, uint32_t h, bool mirror) {
  std::vector<Step> steps;
  LiveState live = scenes::slide_fade(w, h, mirror);
  for (double dt : {0.0, 0.1, 0.2, 0.35, 0.5}) steps.push_back({"fading", live, kT + dt});
  steps.push_back({"settled", live, kT + 2.0});
  steps.push_back({"settled again", live, kT + 2.1});

  // A taller slide comes in, then a one-line slide: rows the old text covered come back.
  for (OutputLive& out : live.outputs) {
    out.prev_slide = out.slide;
    out.slide = lyrics("Be thou my wisdom\nand thou my true word\nI ever with thee\nand thou with me, Lord");
    out.slide_t0 = kT + 3.0;
  }
  for (double dt : {0.05, 0.3, 0.7}) steps.push_back({"taller slide", live, kT + 3.0 + dt});
  for (OutputLive& out : live.outputs) {
    out.prev_slide = out.slide;
    out.slide = lyrics("Amen");
    out.look.boxed = true;
    out.slide_t0 = kT + 4.0;
  }
  for (double dt : {0.05, 0.3, 0.7}) steps.push_back({"short boxed slide", live, kT + 4.0 + dt});

  // Drawn over the text for a while, then gone again.
  live.logo.show = Showable{true, kT + 5.0};
  live.logo.place = Where::both();
  steps.push_back({"logo", live, kT + 5.6});
  live.logo.show = Showable{false, kT + 6.0};
  steps.push_back({"logo gone", live, kT + 6.6});
  live.outputs[0].black = true;
  live.outputs[0].black_t0 = kT + 7.0;
  steps.push_back({"black coming", live, kT + 7.2});
  live.outputs[0].black = false;
  live.outputs[0].black_t0 = kT + 7.3;
  steps.push_back({"black gone", live, kT + 8.0});
  live.brk = scenes::break_with_ads(w, h, mirror).brk;
  live.brk.show = Showable{true, kT + 8.5};
  steps.push_back({"break coming", live, kT + 8.8});
  steps.push_back({"break", live, kT + 10.0});
  live.brk.show = Showable{false, kT + 10.5};
  steps.push_back({"break going", live, kT + 10.8});
  steps.push_back({"break gone", live, kT + 12.0});

  for (OutputLive& out : live.outputs) out.background = Background::image("pattern:1600:1200");
  steps.push_back({"other background", live, kT + 12.1});
  steps.push_back({"other background again", live, kT + 12.2});
  return steps;
}

// Fits every picture a step needs on the canvas.
void warm_up(Canvas& canvas, const Step& step, scenes::PatternSources& sources) {
  const auto w = static_cast<int32_t>(step.live.canvas[0]);
  const auto h = static_cast<int32_t>(step.live.canvas[1]);
  test::render_until_loaded([&] {
    FrameBuffer screen(w, h);
    FrameBuffer stream(w, h);
    canvas.begin_render();
    canvas.render_output(screen, step.live, 0, step.t, sources);
    canvas.render_output(stream, step.live, 1, step.t, sources);
    return canvas.pictures_loading();
  });
}

// Every row outside those either frame drew over their one plate is the same in both.
void expect_same_outside_drawn_rows(const FrameBytes& before, PlateRows before_rows, const FrameBytes& now,
                                    PlateRows now_rows, uint32_t w, uint32_t h) {
  const size_t row_bytes = size_t{w} * 4;
  for (int32_t y = 0; y < static_cast<int32_t>(h); ++y) {
    const bool drawn = (y >= before_rows.begin && y < before_rows.end) || (y >= now_rows.begin && y < now_rows.end);
    if (drawn) continue;
    const size_t at = static_cast<size_t>(y) * row_bytes;
    ASSERT_TRUE(std::equal(before.begin() + at, before.begin() + at + row_bytes, now.begin() + at))
        << "row " << y << " differs outside the rows drawn over plate " << now_rows.plate;
  }
}

TEST(RecycledBufferTest, ARunOfRendersEqualsDrawingEveryFrameInFull) {
  int same_plate_pairs = 0;
  for (bool mirror : {true, false}) {
    std::vector<Step> steps = service(320, 180, mirror);
    // Another frame size: new buffers, emptied plates.
    for (Step step : service(256, 144, mirror)) {
      step.what = "smaller frame";
      steps.push_back(step);
    }
    scenes::PatternSources sources;
    Canvas canvas;
    Canvas apart;
    FramePool pool;
    SharedFrame shown_screen;
    SharedFrame shown_stream;
    PlateRows screen_rows;
    PlateRows stream_rows;
    for (const Step& step : steps) {
      SCOPED_TRACE(testing::Message() << step.what << " at " << step.t - kT
                                      << (mirror ? " (same picture)" : ""));
      const uint32_t w = step.live.canvas[0];
      const uint32_t h = step.live.canvas[1];
      sources.frame_width = w;
      sources.frame_height = h;
      warm_up(canvas, step, sources);
      warm_up(apart, step, sources);

      // As the compositor does: the last pair stays held while the next is drawn.
      PublishedPair shown = render_and_publish(canvas, pool, w, h, step.live, step.t, sources);
      const auto same_plate = [&](const SharedFrame& before, PlateRows before_rows, const SharedFrame& now,
                                  PlateRows now_rows) {
        if (!before || now_rows.plate == 0 || now_rows.plate != before_rows.plate) return;
        ASSERT_EQ(before->size(), now->size());
        ++same_plate_pairs;
        expect_same_outside_drawn_rows(*before, before_rows, *now, now_rows, w, h);
      };
      same_plate(shown_screen, screen_rows, shown.screen, shown.screen_rows);
      same_plate(shown_stream, stream_rows, shown.stream, shown.stream_rows);
      shown_screen = std::move(shown.screen);
      shown_stream = std::move(shown.stream);
      screen_rows = shown.screen_rows;
      stream_rows = shown.stream_rows;

      FrameBuffer full_screen(static_cast<int32_t>(w), static_cast<int32_t>(h));
      FrameBuffer full_stream(static_cast<int32_t>(w), static_cast<int32_t>(h));
      apart.begin_render();
      apart.render_output(full_screen, step.live, 0, step.t, sources);
      apart.render_output(full_stream, step.live, 1, step.t, sources);
      const auto span = [](const FrameBuffer& f) {
        return FrameBytes(f.pixels().begin(), f.pixels().end());
      };
      ASSERT_EQ(*shown_screen, span(full_screen));
      ASSERT_EQ(*shown_stream, span(full_stream));
    }
  }
  EXPECT_GT(same_plate_pairs, 0) << "no two frames from one plate: the run shows nothing of it";
}

}  // namespace
}  // namespace vesperine
