// Composition of one output, probed pixel by pixel on solid backgrounds at fixed times: which
// record each output draws, the fades of black and clean view, background transitions, the
// vignette, the sources a render records and whether it reports the picture as moving.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <random>

#include "engine/canvas.h"
#include "engine/layers.h"
#include "fakes.h"

namespace vesperine {
namespace {

// Sets up live states with hand-computed colours, renders them at chosen moments and compares
// single pixels, so fades and pushes can be checked without a real clock. Times are offsets from
// this base: a transition's start is set to it and the render time is the base plus the age
// wanted. The fixture's canvas keeps its caches and its animating and used-source results between
// renders, so tests that read those results call begin_render() first. The last tests check the
// gradients, the vignette, the same-picture rule and the easing curve directly.
constexpr double kT0 = 50.0;

// Equality covers alpha too, so each comparison with an expected pixel ending in 255 also checks
// that the output is opaque there.
struct Pixel {
  uint8_t r, g, b, a;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

// gtest prints failed comparisons through this. The channels are cast to int because a uint8_t
// would be streamed as a character.
std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a) << ")";
}

// Four bytes per pixel, in RGBA order. Nothing checks the range here: x and y must lie inside the
// frame.
Pixel at(const FrameBuffer& frame, int x, int y) {
  const uint8_t* p = frame.row(y) + static_cast<size_t>(x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// A live state of plain colour backgrounds with no shading, so pixels are easy to predict.
LiveState plain_state(Rgb screen, Rgb stream, bool mirror) {
  LiveState live;
  live.mirror = mirror;
  live.outputs[0].background = Background::color(screen);
  live.outputs[1].background = Background::color(stream);
  for (OutputLive& out : live.outputs) {
    out.look.vignette = false;
    out.look.layout = SlideLayout::Transparent;
  }
  return live;
}

// gtest builds a new fixture for each test, so the canvas and its caches start empty in each one,
// but they carry over between the renders within a test.
struct RenderFixture : testing::Test {
  // Renders output `index` at time t into a fresh 64 x 36 frame.
  FrameBuffer render(const LiveState& live, int index, double t, int width = 64, int height = 36) {
    FrameBuffer frame(width, height);
    canvas.render_output(frame, live, index, t, sources);
    return frame;
  }
  Canvas canvas;
  test::FakeRenderSources sources;
};

TEST_F(RenderFixture, SamePictureModeDrawsTheScreenRecordOnBoth) {
  const LiveState live = plain_state({200, 0, 0}, {0, 0, 200}, true);
  // Output 1 has its own blue background, yet with mirror on it shows the red of record 0. Turning
  // mirror off, with nothing else changed, brings the blue back.
  EXPECT_EQ(at(render(live, 1, kT0), 10, 10), (Pixel{200, 0, 0, 255}));
  LiveState separate = live;
  separate.mirror = false;
  EXPECT_EQ(at(render(separate, 1, kT0), 10, 10), (Pixel{0, 0, 200, 255}));
}

TEST_F(RenderFixture, BlackFadesInAndOutOverHalfASecond) {
  LiveState live = plain_state({200, 200, 200}, {200, 200, 200}, true);
  live.outputs[0].black = true;
  live.outputs[0].black_t0 = kT0;
  struct Row {
    bool black;
    double after;
    uint8_t value;
    bool animating;
  };
  // The fade follows ease(): at 0.25 s of 0.5 s it has reached 1 - 0.5^3 = 0.875, a weight of 224
  // out of 256. Fading in gives 200 x 32 / 256 = 25; fading out leaves a weight of 32, so 200 x
  // 224 / 256 = 175.
  const Row rows[] = {
      {true, 0.25, 25, true},    // 0.875 black: weight 224
      {true, 0.5, 0, false},     // fully black
      {false, 0.25, 175, true},  // 0.125 black: weight 32
      {false, 0.5, 200, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "black " << row.black << " after " << row.after);
    // Only the flag changes from row to row; black_t0 stays at kT0, so the fade out is timed from
    // the same start as the fade in.
    live.outputs[0].black = row.black;
    // Needed for each row: the canvas is shared, and a row that expects no animation follows one
    // that was animating.
    canvas.begin_render();
    const FrameBuffer frame = render(live, 0, kT0 + row.after);
    EXPECT_EQ(at(frame, 0, 0), (Pixel{row.value, row.value, row.value, 255}));
    EXPECT_EQ(at(frame, 63, 35), (Pixel{row.value, row.value, row.value, 255}));
    EXPECT_EQ(canvas.animating(), row.animating);
  }
}

TEST_F(RenderFixture, CleanViewLeavesTheBackgroundAlone) {
  LiveState live = plain_state({10, 120, 30}, {0, 0, 0}, true);
  // At 0.1 s clean view is still coming in. The background must already be untouched while the
  // canvas reports movement.
  live.outputs[0].clean = true;
  live.outputs[0].clean_t0 = kT0;
  canvas.begin_render();
  EXPECT_EQ(at(render(live, 0, kT0 + 0.1), 5, 5), (Pixel{10, 120, 30, 255}));
  EXPECT_TRUE(canvas.animating());
}

TEST_F(RenderFixture, BackgroundPushMovesBothPictures) {
  LiveState live = plain_state({0, 0, 0}, {0, 0, 0}, true);
  OutputLive& out = live.outputs[0];
  out.prev_background = Background::color({255, 0, 0});
  out.background = Background::color({0, 0, 255});
  out.transition = Transition::Push;
  out.bg_t0 = kT0;
  // ease(p) = 0.25: the old picture at -0.25 W, the new one from +0.75 W.
  const double p = 1.0 - std::cbrt(0.75);
  canvas.begin_render();
  const FrameBuffer frame = render(live, 0, kT0 + 0.6 * p, 100, 20);
  EXPECT_EQ(at(frame, 0, 5), (Pixel{255, 0, 0, 255}));
  // In a frame 100 wide the old picture covers -25 to 75 and the new one starts at 75. Probing 73
  // and 76 leaves room for rounding at the seam.
  EXPECT_EQ(at(frame, 73, 5), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(at(frame, 76, 5), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(at(frame, 99, 5), (Pixel{0, 0, 255, 255}));
  EXPECT_TRUE(canvas.animating());

  // Cut never draws the previous background.
  out.transition = Transition::Cut;
  canvas.begin_render();
  EXPECT_EQ(at(render(live, 0, kT0 + 0.01, 100, 20), 0, 5), (Pixel{0, 0, 255, 255}));
  EXPECT_FALSE(canvas.animating());
}

TEST_F(RenderFixture, RecordsTheSourcesItDrawsWithTheirSoundFlag) {
  LiveState live = plain_state({0, 0, 0}, {0, 0, 0}, false);
  // The outputs must be separate here (mirror off), or output 1 would draw record 0 and the camera
  // would never be recorded.
  live.outputs[0].background = Background::video("/a/b.mp4");
  live.outputs[1].background = Background::camera("0|Cam");
  canvas.begin_render();
  render(live, 0, kT0);
  render(live, 1, kT0);
  EXPECT_EQ(canvas.used_sources(), (WantedSources{{"v:10:/a/b.mp4", 0}, {"c:0|Cam", 0}}));
  EXPECT_TRUE(canvas.animating());
  // The second digit after "v:" decides the result: 11 and 01 give 1, 10 gives 0. The last key
  // starts with "c:", so the "v:11" further along in it must not count.
  EXPECT_EQ(source_flags("v:11:/x.mp4"), 1);
  EXPECT_EQ(source_flags("v:01:/x.mp4"), 1);
  EXPECT_EQ(source_flags("v:10:/x.mp4"), 0);
  EXPECT_EQ(source_flags("c:1|v:11"), 0);
}

TEST_F(RenderFixture, AFrameOfTheRightSizeIsCopiedAsIs) {
  LiveState live = plain_state({0, 0, 0}, {0, 0, 0}, true);
  live.outputs[0].background = Background::video("/v.mp4");
  // Must match the fixture's default frame of 64 x 36, since this test is about a source that
  // needs no scaling.
  std::vector<uint8_t> pixels(64 * 36 * 4, 0);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = 7;
    pixels[i + 1] = 8;
    pixels[i + 2] = 9;
    pixels[i + 3] = 0;  // a source's alpha never shows
  }
  sources.frames["v:10:/v.mp4"] = make_capture_frame(pixels, 64, 36);
  EXPECT_EQ(at(render(live, 0, kT0), 30, 20), (Pixel{7, 8, 9, 255}));
}

TEST_F(RenderFixture, ASettledStillPictureIsNotAnimating) {
  LiveState live;  // the fresh start: default gradient, nothing moving
  canvas.begin_render();
  render(live, 0, 100.0);
  render(live, 1, 100.0);
  EXPECT_FALSE(canvas.animating());
  EXPECT_TRUE(canvas.used_sources().empty());

  // A solid colour has no motion of its own, so the animation reported below can only come from
  // the inset still appearing, 0.2 s after its start.
  live.outputs[0].pip = Background::color({1, 1, 1});
  live.outputs[0].pip_layout = PipLayout::Corner;
  live.outputs[0].pip_t0 = 99.8;  // still appearing
  canvas.begin_render();
  render(live, 0, 100.0);
  EXPECT_TRUE(canvas.animating());
}

TEST_F(RenderFixture, VignetteMaskMatchesItsReferencePoints) {
  // The mask has one byte per pixel, row by row, so row 360 begins at 360 * 1280 and the centre is
  // 640 further on. A zero dimension gives an empty mask.
  const std::vector<uint8_t> mask = make_vignette(1280, 720);
  ASSERT_EQ(mask.size(), 1280u * 720);
  EXPECT_EQ(mask[0], 197);               // top-left corner
  EXPECT_EQ(mask[360 * 1280], 37);       // middle of the left edge
  EXPECT_EQ(mask[640], 63);              // middle of the top edge
  EXPECT_EQ(mask[360 * 1280 + 640], 0);  // centre
  EXPECT_TRUE(make_vignette(0, 720).empty());
}

TEST_F(RenderFixture, GradientRunsFromTheFirstColourTowardsTheSecond) {
  LiveState live = plain_state({0, 0, 0}, {0, 0, 0}, true);
  live.outputs[0].background = Background::gradient({0, 0, 0}, {200, 100, 0});
  const FrameBuffer frame = render(live, 0, kT0, 100, 100);
  EXPECT_EQ(at(frame, 0, 0), (Pixel{0, 0, 0, 255}));
  // t = 0.55 x 50/100 + 0.45 x 20/100 = 0.365: 73, 36.5 -> 37.
  EXPECT_EQ(at(frame, 50, 20), (Pixel{73, 37, 0, 255}));
  // Never quite the second colour: t = min(1, 0.55 x 0.99 + 0.45 x 0.99).
  EXPECT_EQ(at(frame, 99, 99), (Pixel{198, 99, 0, 255}));
}

// Every byte of the gradient against the literal formula: t = min(1, 0.55 i / W + 0.45 j / H),
// each channel c0 + (c1 - c0) t in float, rounded half up in double.
TEST_F(RenderFixture, GradientMatchesItsFormulaEverywhere) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> byte(0, 255);
  for (auto [w, h] : {std::pair{37, 5}, std::pair{64, 36}, std::pair{1280, 720}}) {
    // gradient_image() takes no size: it builds for the canvas's current frame size, which this
    // render sets. Without it the pixel count checked below would belong to the previous size.
    render(LiveState{}, 0, kT0, w, h);
    for (int pair = 0; pair < 6; ++pair) {
      const auto channel = [&] { return static_cast<uint8_t>(byte(rng)); };
      // The first pair is fixed to cover the extremes: one channel rising over the full range, one
      // falling over it and one constant. The rest come from a fixed seed, so a failure repeats.
      const Rgb c0 = pair == 0 ? Rgb{0, 255, 7} : Rgb{channel(), channel(), channel()};
      const Rgb c1 = pair == 0 ? Rgb{255, 0, 7} : Rgb{channel(), channel(), channel()};
      SCOPED_TRACE(testing::Message() << w << "x" << h << " pair " << pair);
      const GradientPtr gradient = canvas.gradient_image(c0, c1);
      ASSERT_EQ(gradient->pixels.size(), size_t(w) * h * 4);
      // Interpolates in float, then adds 0.5 in double and truncates, so 36.5 becomes 37. The
      // comparison is exact, so the precision and the order of the operations matter.
      const auto mix = [](uint8_t a, uint8_t b, float t) {
        const float v = float(a) + (float(b) - float(a)) * t;
        return static_cast<uint8_t>(std::clamp(double(v) + 0.5, 0.0, 255.0));
      };
      for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
          const float t =
              std::fmin(1.0f, 0.55f * float(i) / float(w) + 0.45f * float(j) / float(h));
          const uint8_t* p = gradient->pixels.data() + (size_t(j) * w + i) * 4;
          ASSERT_EQ((Pixel{p[0], p[1], p[2], p[3]}),
                    (Pixel{mix(c0.r, c1.r, t), mix(c0.g, c1.g, t), mix(c0.b, c1.b, t), 255}))
              << i << "," << j;
        }
      }
    }
  }
}

// When the two outputs are the same picture, output 1 may take output 0's pixels.
TEST(SamePictureTest, OnlyWhenNothingDiffersBetweenTheOutputs) {
  const double t = kT0;
  // Both helpers date the change `ago` seconds before t, so a case can place an element during its
  // fade or after it. Hidden for 0.3 s, the title still counts as drawn; hidden for 0.6 s, it no
  // longer does.
  const auto shown = [t](double ago) { return Showable{true, t - ago}; };
  const auto hidden = [t](double ago) { return Showable{false, t - ago}; };
  struct Case {
    const char* name;
    std::function<void(LiveState&)> change;
    bool same;
  };
  // Each case changes a fresh LiveState, so elements whose place is not set keep their default:
  // the lower third, title and ticker then make the outputs differ, while captions and break do
  // not. A fully shown break hides differing records, but not while it fades in, nor when one
  // output is in clean view.
  const std::vector<Case> cases = {
      {"fresh start", [](LiveState&) {}, true},
      {"lower third on the stream", [&](LiveState& l) { l.lower_third.show = shown(5); }, false},
      {"lower third on both",
       [&](LiveState& l) {
         l.lower_third.show = shown(5);
         l.lower_third.place = Where::both();
       },
       true},
      {"stream-only title still fading out", [&](LiveState& l) { l.title.show = hidden(0.3); },
       false},
      {"stream-only title gone", [&](LiveState& l) { l.title.show = hidden(0.6); }, true},
      {"ticker on the stream", [&](LiveState& l) { l.ticker.show = shown(1); }, false},
      {"captions on both", [&](LiveState& l) { l.caption.show = shown(1); }, true},
      {"captions on the screen only",
       [&](LiveState& l) {
         l.caption.show = shown(1);
         l.caption.place = Where{true, false};
       },
       false},
      {"break on both", [&](LiveState& l) { l.brk.show = shown(1); }, true},
      {"break on the stream only",
       [&](LiveState& l) {
         l.brk.show = hidden(0.5);
         l.brk.place = Where::stream_only();
       },
       false},
      {"live with the logo on both",
       [&](LiveState& l) {
         l.is_live = true;
         l.logo.show = shown(5);
         l.logo.place = Where::both();
       },
       false},
      {"live without the badge",
       [&](LiveState& l) {
         l.is_live = true;
         l.logo.show = shown(5);
         l.logo.place = Where::both();
         l.logo.live_badge = false;
       },
       true},
      {"live with the logo hidden", [&](LiveState& l) { l.is_live = true; }, true},
      {"different pictures mode", [](LiveState& l) { l.mirror = false; }, false},
      {"different pictures mode, equal records",
       [](LiveState& l) {
         l.mirror = false;
         l.outputs[1] = l.outputs[0];
       },
       true},
      {"different pictures mode under a break",
       [&](LiveState& l) {
         l.mirror = false;
         l.brk.show = shown(1);
       },
       true},
      {"different pictures mode, break still fading in",
       [&](LiveState& l) {
         l.mirror = false;
         l.brk.show = shown(0.5);
       },
       false},
      {"different pictures mode under a break, stream in clean view",
       [&](LiveState& l) {
         l.mirror = false;
         l.brk.show = shown(1);
         l.outputs[1].clean = true;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiveState live;
    c.change(live);
    EXPECT_EQ(same_picture_on_both(live, t), c.same);
  }
}

TEST_F(RenderFixture, ANewFrameSizeEmptiesTheCaches) {
  LiveState live;
  render(live, 0, kT0, 128, 72);
  EXPECT_EQ(canvas.gradient_count(), 1u);
  EXPECT_EQ(canvas.frame_width(), 128u);
  render(live, 0, kT0, 192, 108);
  EXPECT_EQ(canvas.frame_width(), 192u);
  EXPECT_EQ(canvas.vignette().size(), 192u * 108);
  // Both renders use the same default gradient, so one entry is expected at each size.
  EXPECT_EQ(canvas.gradient_count(), 1u);  // rebuilt for the new size only
}

TEST_F(RenderFixture, GradientCacheIsBounded) {
  // Gives the canvas a frame size before gradients are requested, and caches the default one.
  render(LiveState{}, 0, kT0);
  // Twenty different colour pairs, as i is in both colours; with the default gradient that makes
  // 21 requests. The count must stop exactly at the limit.
  for (uint8_t i = 0; i < 20; ++i) canvas.gradient_image({i, 0, 0}, {0, 0, i});
  EXPECT_EQ(canvas.gradient_count(), Canvas::kMaxGradients);
}

TEST_F(RenderFixture, EveryPixelIsOpaqueAfterARender) {
  LiveState live;
  live.outputs[0].black = true;
  // Rendered 0.1 s into the fade, so black is blended at partial weight; that blend must change
  // the colours without lowering alpha.
  live.outputs[0].black_t0 = kT0;
  const FrameBuffer frame = render(live, 0, kT0 + 0.1);
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) ASSERT_EQ(at(frame, x, y).a, 255);
  }
}

TEST(EaseTest, CubicEaseOutClamped) {
  EXPECT_EQ(ease(0.0f), 0.0f);
  // 1 - (1 - 0.5)^3 = 0.875, which a float holds exactly, so plain equality works.
  EXPECT_EQ(ease(0.5f), 0.875f);
  EXPECT_EQ(ease(1.0f), 1.0f);
  EXPECT_EQ(ease(-3.0f), 0.0f);
  EXPECT_EQ(ease(7.0f), 1.0f);
  // NaN needs its own check: comparisons with it are false, so an ordinary clamp would let it
  // through.
  EXPECT_EQ(ease(std::nanf("")), 0.0f);
}

}  // namespace
}  // namespace vesperine
