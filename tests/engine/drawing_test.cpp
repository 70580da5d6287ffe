// The layers' geometry and timing against their reference numbers: the corner picture, two
// pictures side by side, the lower third's bottom, the band's effect on it, the countdown, the
// ad rotation, picture fitting and the bounds of the canvas's caches.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <tuple>

#include "engine/canvas.h"
#include "engine/layers.h"
#include "scenes/reference_scenes.h"
#include "fakes.h"
#include "render_until_loaded.h"

namespace vesperine {
namespace {

struct Pixel {
  uint8_t r, g, b;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};
std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << ")";
}
Pixel at(const FrameBuffer& frame, int x, int y) {
  const uint8_t* p = frame.row(y) + static_cast<size_t>(x) * 4;
  return {p[0], p[1], p[2]};
}

constexpr Rgb kRed{200, 0, 0};
constexpr Rgb kBlue{0, 0, 200};

LiveState plain(Rgb background) {
  LiveState live;
  for (OutputLive& out : live.outputs) {
    out.background = Background::color(background);
    out.look.vignette = false;
    out.look.layout = SlideLayout::Transparent;
  }
  return live;
}

struct DrawFixture : testing::Test {
  FrameBuffer render(const LiveState& live, int index, double t, int w = 1280, int h = 720) {
    FrameBuffer frame(w, h);
    canvas.begin_render();
    canvas.render_output(frame, live, index, t, sources);
    return frame;
  }
  Canvas canvas;
  test::FakeRenderSources sources;
};

TEST_F(DrawFixture, CornerPictureIsClampedAndPlacedInItsCorner) {
  LiveState live = plain(kBlue);
  live.outputs[0].pip = Background::color(kRed);
  live.outputs[0].pip_layout = PipLayout::Corner;
  live.outputs[0].pip_size = 0.8f;  // clamped to 0.55: 704 x 396
  live.outputs[0].pip_corner = 3;
  const FrameBuffer frame = render(live, 0, 100.0);
  // x 537.6 .. 1241.6 covers columns 538..1241; y 180 .. 576.
  EXPECT_EQ(at(frame, 538, 181), (Pixel{200, 0, 0}));
  EXPECT_EQ(at(frame, 1241, 575), (Pixel{200, 0, 0}));
  EXPECT_NE(at(frame, 537, 300), (Pixel{200, 0, 0}));
  EXPECT_NE(at(frame, 1242, 300), (Pixel{200, 0, 0}));
  EXPECT_NE(at(frame, 800, 179), (Pixel{200, 0, 0}));
  EXPECT_NE(at(frame, 800, 576), (Pixel{200, 0, 0}));
  // The text moves out of the picture's column.
  EXPECT_FLOAT_EQ(canvas.text_area[2], 1280.0f - (704.0f + 0.045f * 1280.0f));
}

TEST_F(DrawFixture, TwoPicturesSideBySide) {
  LiveState live = plain(kBlue);
  live.outputs[0].pip = Background::color(kRed);
  live.outputs[0].pip_layout = PipLayout::Side;
  const FrameBuffer frame = render(live, 0, 100.0);
  // Boxes 608 x 342 at x 21.12 and 650.88, y 160.2.
  EXPECT_EQ(at(frame, 21, 161), (Pixel{0, 0, 200}));
  EXPECT_EQ(at(frame, 628, 501), (Pixel{0, 0, 200}));
  EXPECT_EQ(at(frame, 651, 161), (Pixel{200, 0, 0}));
  EXPECT_EQ(at(frame, 1258, 501), (Pixel{200, 0, 0}));
  EXPECT_NE(at(frame, 640, 300), (Pixel{200, 0, 0}));  // the gap
  EXPECT_NE(at(frame, 640, 300), (Pixel{0, 0, 200}));
}

TEST_F(DrawFixture, LowerThirdStaysAboveASlideBand) {
  canvas.ticker_height = 0;
  canvas.caption_block_height = 0;
  canvas.band_top = 500;
  EXPECT_FLOAT_EQ(lower_third_bottom(canvas, 720, 1), 486);
  canvas.band_top = 720;
  EXPECT_FLOAT_EQ(lower_third_bottom(canvas, 720, 1), 652);
  canvas.ticker_height = 44;
  EXPECT_FLOAT_EQ(lower_third_bottom(canvas, 720, 1), 608);
}

TEST_F(DrawFixture, BandLowersBandTopOnlyAboveAThirdOpaque) {
  Slide slide;
  slide.kind = SlideKind::Lyrics;
  slide.text = "Line";
  Look look;
  look.layout = SlideLayout::LowerThird;
  FrameBuffer frame(1280, 720);
  render(LiveState{}, 0, 100.0);  // sets the frame size
  struct Row {
    float alpha;
    bool lowered;
  };
  for (const Row row : {Row{0.0f, false}, Row{0.3f, false}, Row{0.31f, true}}) {
    SCOPED_TRACE(row.alpha);
    canvas.band_top = 720;
    canvas.bottom_line = 694;
    draw_slide(canvas, frame, slide, look, Placement::with_alpha(row.alpha), sources);
    EXPECT_EQ(canvas.band_top < 720, row.lowered);
  }
}

TEST(BreakTimingTest, CountdownText) {
  EXPECT_EQ(countdown_text(65.2, 0.0), "01:06");
  EXPECT_EQ(countdown_text(10.3, 10.0), "00:01");
  EXPECT_EQ(countdown_text(10.0, 10.0), "Starting now");
  EXPECT_EQ(countdown_text(9.0, 10.0), "Starting now");
  EXPECT_EQ(countdown_text(6000.0, 0.0), "100:00");
}

TEST(BreakTimingTest, AdRotationWithCrossfades) {
  struct Row {
    double el;
    size_t current;
    std::optional<size_t> previous;
  };
  const Row rows[] = {
      {0.0, 0, std::nullopt},
      {0.3, 0, std::nullopt},  // no crossfade in the first period
      {7.9, 0, std::nullopt},
      {8.3, 1, 0},
      {8.71, 1, std::nullopt},
      {16.2, 2, 1},
      {24.1, 0, 2},
      {-5.0, 0, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.el);
    const AdSchedule s = ad_schedule(row.el, 8.0f, 3);
    EXPECT_EQ(s.current, row.current);
    EXPECT_EQ(s.previous, row.previous);
  }
  // Shorter than two seconds (or not a number) rotates every two seconds.
  EXPECT_EQ(ad_schedule(2.5, 0.0f, 3).current, 1u);
  EXPECT_EQ(ad_schedule(2.5, -4.0f, 3).current, 1u);
  EXPECT_EQ(ad_schedule(2.5, std::nanf(""), 3).current, 1u);
  EXPECT_EQ(ad_schedule(1e300, 8.0f, 3).current, (UINT64_MAX) % 3);
  EXPECT_EQ(ad_schedule(5.0, 8.0f, 1).current, 0u);
}

TEST(PictureFitTest, SizesForEachMode) {
  EXPECT_EQ(fitted_size(4000, 3000, PictureMode::Cover, 1280, 720).width, 1280);
  EXPECT_EQ(fitted_size(4000, 3000, PictureMode::Cover, 1280, 720).height, 960);
  EXPECT_EQ(fitted_size(4000, 3000, PictureMode::Fit, 1280, 720).width, 960);
  EXPECT_EQ(fitted_size(4000, 3000, PictureMode::Fit, 1280, 720).height, 720);
  EXPECT_EQ(fitted_size(4000, 3000, PictureMode::LogoBox, 1280, 720).width, 115);
  EXPECT_EQ(fitted_size(4000, 3000, PictureMode::LogoBox, 1280, 720).height, 86);
  EXPECT_EQ(fitted_size(1, 10000, PictureMode::Fit, 1280, 720).width, 1);

  Picture picture;
  picture.width = 4000;
  picture.height = 3000;
  picture.pixels.assign(size_t{4000} * 3000 * 4, 255);
  const auto cover = fit_picture(picture, PictureMode::Cover, 1280, 720);
  ASSERT_TRUE(cover);
  EXPECT_EQ(cover->width, 1280);
  EXPECT_EQ(cover->height, 720);  // rows 120 to 839 of the 960
  EXPECT_FALSE(cover->has_alpha);
}

// Pictures are fitted off the tick: the first renders draw nothing of them and keep the loop
// rendering; then the fitted picture is copied.
TEST(PictureCacheTest, FittedOffTheTickAndBounded) {
  Canvas canvas;
  scenes::PatternSources sources;
  FrameBuffer frame(320, 180);
  canvas.begin_render();
  canvas.render_output(frame, LiveState{}, 0, 1.0, sources);

  const auto load = [&](const std::string& path) {
    return test::render_until_loaded([&] {
      canvas.begin_render();
      if (canvas.load_picture_cached(sources, path, PictureMode::Cover)) return false;
      EXPECT_TRUE(canvas.animating());
      return true;
    });
  };
  for (int i = 0; i < 24; ++i) {
    ASSERT_TRUE(load("pattern:" + std::to_string(40 + i) + ":30"));
  }
  EXPECT_EQ(canvas.picture_count(), 24u);
  ASSERT_TRUE(load("pattern:99:30"));
  EXPECT_EQ(canvas.picture_count(), 13u);  // the 12 least recently used went first

  // A file that cannot be read is remembered as such.
  canvas.begin_render();
  EXPECT_EQ(canvas.load_picture_cached(sources, "/missing.png", PictureMode::Fit), nullptr);
  EXPECT_FALSE(canvas.animating());
}

TEST_F(DrawFixture, StreamOnlyGraphicsStayOffTheScreenInSamePictureMode) {
  LiveState live = plain(kBlue);
  live.mirror = true;
  live.lower_third.show = Showable{true, kLongAgo};
  live.lower_third.place = Where::stream_only();
  const FrameBuffer screen = render(live, 0, 100.0);
  const FrameBuffer stream = render(live, 1, 100.0);
  // The lower third's accent bar at x = 0.06 W, 42 px above the bottom line (652 - 92 = 560).
  EXPECT_EQ(at(screen, 80, 600), (Pixel{0, 0, 200}));
  EXPECT_EQ(at(stream, 80, 600), (Pixel{224, 178, 82}));
}

TEST_F(DrawFixture, BreakCoversTheSlideAndStopsTheLowerThirdButNotTheTicker) {
  LiveState live = scenes::break_with_ads(640, 360, true);
  live.lower_third.show = Showable{true, kLongAgo};
  live.lower_third.place = Where::both();
  live.ticker.show = Showable{true, kLongAgo};
  live.ticker.place = Where::both();
  render(live, 0, scenes::kSceneTime, 640, 360);
  EXPECT_TRUE(canvas.animating());
  EXPECT_EQ(canvas.band_top, 360.0f);

  // The ticker stays over the break: its dark band covers the bottom rows.
  const FrameBuffer frame = render(live, 0, scenes::kSceneTime, 640, 360);
  EXPECT_LT(at(frame, 300, 358).r, 40);
}

TEST_F(DrawFixture, MediaSlideWithoutMediaIsBlackAndVideoKeysCarryTheirDigits) {
  LiveState live = plain(kBlue);
  Slide slide;
  slide.kind = SlideKind::Media;
  live.outputs[0].slide = slide;
  EXPECT_EQ(at(render(live, 0, 100.0), 10, 10), (Pixel{0, 0, 0}));

  slide.media = MediaRef::video("/a/b.mp4", true, false);
  live.outputs[0].slide = slide;
  render(live, 0, 100.0);
  EXPECT_EQ(canvas.used_sources(), (WantedSources{{"v:01:/a/b.mp4", 1}}));
}

}  // namespace
}  // namespace vesperine

namespace vesperine {
namespace {

// A settled background, a Cover backdrop, a text ad and the slate are drawn once into plates
// and copied afterwards: the copy is exactly the picture drawing it again would give.
TEST(PlateTest, CopiesAreExactlyWhatDrawingGives) {
  const LiveState scenes_to_check[] = {
      scenes::welcome(320, 180, true), scenes::lyrics(320, 180, false),
      scenes::scripture(320, 180, true), scenes::break_with_ads(320, 180, true),
      scenes::break_slate(320, 180)};
  for (const LiveState& live : scenes_to_check) {
    for (int output : {0, 1}) {
      SCOPED_TRACE(output);
      Canvas canvas;
      scenes::PatternSources sources;
      sources.frame_width = 320;
      sources.frame_height = 180;
      const auto draw = [&](Canvas& c) {
        FrameBytes pixels(320 * 180 * 4);
        test::render_until_loaded([&] {
          c.begin_render();
          c.render_output(pixels, 0, 320, 180, live, output, scenes::kSceneTime, sources);
          return c.pictures_loading();
        });
        return pixels;
      };
      const FrameBytes first = draw(canvas);
      ASSERT_GE(canvas.plate_count(), 1u);
      const FrameBytes copied = draw(canvas);
      EXPECT_EQ(first, copied);
      EXPECT_LE(canvas.plate_count(), Canvas::kMaxPlates);
    }
  }
}

// A render does not clear the recycled buffer it is given: every layer stack starts with one
// that writes every byte. Whatever the buffer held before, the picture is the same.
TEST(PlateTest, ARecycledBufferGivesTheSamePicture) {
  constexpr uint32_t kW = 160;
  constexpr uint32_t kH = 90;
  const double t = scenes::kSceneTime;
  std::vector<LiveState> states = {
      scenes::welcome(kW, kH, true),    scenes::lyrics(kW, kH, false),
      scenes::scripture(kW, kH, false), scenes::break_with_ads(kW, kH, true),
      scenes::break_slate(kW, kH),      scenes::side_panel(kW, kH)};
  // A picture that cannot be read (black under the slide), a slide coming in over a still
  // gradient (the unshaded path), and the break fading in.
  LiveState unreadable = scenes::scripture(kW, kH, true);
  unreadable.outputs[0].background = Background::image("unreadable");
  unreadable.outputs[0].look.layout = SlideLayout::Transparent;
  states.push_back(unreadable);
  LiveState incoming = scenes::welcome(kW, kH, true);
  incoming.outputs[0].slide_t0 = t - 0.2;
  states.push_back(incoming);
  LiveState break_in = scenes::break_with_ads(kW, kH, false);
  break_in.brk.show.t0 = t - 0.3;
  states.push_back(break_in);
  for (size_t i = 0; i < states.size(); ++i) {
    for (int output : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "state " << i << " output " << output);
      scenes::PatternSources sources;
      sources.frame_width = kW;
      sources.frame_height = kH;
      const auto draw = [&](uint8_t fill) {
        Canvas canvas;
        FrameBytes pixels;
        test::render_until_loaded([&] {
          pixels.assign(size_t{kW} * kH * 4, fill);
          canvas.begin_render();
          canvas.render_output(pixels, 0, kW, kH, states[i], output, t, sources);
          return canvas.pictures_loading();
        });
        return pixels;
      };
      EXPECT_EQ(draw(0), draw(0xA5));
    }
  }
}

// A break fully in hides every layer under it: they are not drawn, but what they show stays
// wanted and keeps the loop rendering, and the picture is the break's alone.
TEST(PlateTest, LayersUnderAFullBreakStayWanted) {
  constexpr uint32_t kW = 160;
  constexpr uint32_t kH = 90;
  const double t = scenes::kSceneTime;
  LiveState busy = scenes::break_with_ads(kW, kH, true);
  busy.outputs[0].background = Background::video("/v.mp4");
  busy.outputs[0].pip = Background::camera("0|Cam");
  busy.outputs[0].pip_layout = PipLayout::Corner;
  Slide media;
  media.kind = SlideKind::Media;
  media.media = MediaRef::video("/m.mp4", true, false);
  busy.outputs[0].slide = media;
  const LiveState quiet = scenes::break_with_ads(kW, kH, true);
  for (double at : {t, t + 8.3}) {  // one ad, then a crossfade between two
    SCOPED_TRACE(at);
    scenes::PatternSources sources;
    sources.frame_width = kW;
    sources.frame_height = kH;
    const auto draw = [&](const LiveState& live, WantedSources* used) {
      Canvas canvas;
      FrameBytes pixels(size_t{kW} * kH * 4, 0x33);
      test::render_until_loaded([&] {
        canvas.begin_render();
        canvas.render_output(pixels, 0, kW, kH, live, 0, at, sources);
        return canvas.pictures_loading();
      });
      EXPECT_TRUE(canvas.animating());
      if (used) *used = canvas.used_sources();
      return pixels;
    };
    WantedSources used;
    EXPECT_EQ(draw(busy, &used), draw(quiet, nullptr));
    EXPECT_EQ(used, (WantedSources{{"c:0|Cam", 0}, {"v:01:/m.mp4", 1}, {"v:10:/v.mp4", 0}}));
  }
}

// One canvas rendering both outputs into frame bytes, where output 1 may take output 0's work,
// beside one drawing each output in full (the frame-buffer form never takes a copy).
struct BothAndApart {
  BothAndApart(uint32_t width, uint32_t height)
      : w(width), h(height), screen(size_t{width} * height * 4, 1), stream(size_t{width} * height * 4, 2),
        screen_apart(static_cast<int32_t>(width), static_cast<int32_t>(height)),
        stream_apart(static_cast<int32_t>(width), static_cast<int32_t>(height)) {
    sources.frame_width = width;
    sources.frame_height = height;
  }
  // Renders both ways until every picture is fitted; the stream's storage before its last render.
  const uint8_t* render_until_loaded(const LiveState& live, double t) {
    const uint8_t* before = nullptr;
    test::render_until_loaded([&] {
      both.begin_render();
      both.render_output(screen, 0, w, h, live, 0, t, sources);
      before = stream.data();
      both.render_output(stream, 0, w, h, live, 1, t, sources);
      apart.begin_render();
      apart.render_output(screen_apart, live, 0, t, sources);
      apart.render_output(stream_apart, live, 1, t, sources);
      return both.pictures_loading() || apart.pictures_loading();
    });
    return before;
  }

  uint32_t w, h;
  scenes::PatternSources sources;
  Canvas both;
  Canvas apart;
  FrameBytes screen;
  FrameBytes stream;
  FrameBuffer screen_apart;
  FrameBuffer stream_apart;
};

// With both outputs the same picture, output 1 is not drawn again: output 0's frame is
// exactly what drawing it would give, with the same sources recorded, and only within the
// render it belongs to.
TEST(PlateTest, TheStreamIsTheScreensPictureWhenTheyAreTheSame) {
  constexpr uint32_t kW = 160;
  constexpr uint32_t kH = 90;
  const double t = scenes::kSceneTime;
  LiveState zoom = scenes::scripture(kW, kH, true);  // slow zoom, drawn afresh every time
  zoom.outputs[0].look.layout = SlideLayout::Full;
  zoom.outputs[0].pip = Background::camera("0|Cam");
  zoom.outputs[0].pip_layout = PipLayout::Corner;
  LiveState crossfade = scenes::break_with_ads(kW, kH, true);
  crossfade.brk.show.t0 = t - 8.35;
  // Different pictures mode with other records under a break on both: the stream's own
  // sources are still wanted.
  LiveState under_break = scenes::break_with_ads(kW, kH, false);
  under_break.outputs[1].background = Background::video("/v.mp4");
  under_break.outputs[1].pip = Background::camera("1|Cam");
  under_break.outputs[1].pip_layout = PipLayout::Corner;
  for (const LiveState& live : {zoom, crossfade, under_break}) {
    ASSERT_TRUE(same_picture_on_both(live, t));
    BothAndApart r(kW, kH);
    r.render_until_loaded(live, t);
    auto [sources, both, apart, screen, stream, screen_apart, stream_apart] =
        std::tie(r.sources, r.both, r.apart, r.screen, r.stream, r.screen_apart, r.stream_apart);
    const auto bytes = [](const FrameBuffer& f) {
      return FrameBytes(f.pixels().begin(), f.pixels().end());
    };
    EXPECT_EQ(screen, bytes(stream_apart));
    EXPECT_EQ(both.used_sources(), apart.used_sources());
    EXPECT_EQ(both.animating(), apart.animating());
    // Not drawn: output 1's buffer comes back untouched.
    const FrameBytes untouched = stream;
    both.begin_render();
    EXPECT_TRUE(both.render_output(screen, 0, kW, kH, live, 0, t, sources));
    EXPECT_FALSE(both.render_output(stream, 0, kW, kH, live, 1, t, sources));
    EXPECT_EQ(stream, untouched);

    // A later render (another time) draws output 1 itself.
    both.begin_render();
    both.render_output(screen, 0, kW, kH, live, 0, t, sources);
    both.begin_render();
    EXPECT_TRUE(both.render_output(stream, 0, kW, kH, live, 1, t + 1.0, sources));
    apart.begin_render();
    apart.render_output(stream_apart, live, 1, t + 1.0, sources);
    EXPECT_EQ(stream, bytes(stream_apart));
  }
  // Under the break the stream's sources are its own.
  EXPECT_TRUE(same_picture_on_both(under_break, t));
  under_break.outputs[1].black = true;
  EXPECT_FALSE(same_picture_on_both(under_break, t));
}

// Two outputs that differ only above their stage: output 1 takes output 0's stage instead of
// drawing it, and its pixels are exactly what drawing it gives. A stage that differs in
// anything it is drawn from is drawn by output 1 itself.
// At 720 rows the band threads draw and copy the frames.
class StageShareTest : public testing::TestWithParam<std::pair<uint32_t, uint32_t>> {};

TEST_P(StageShareTest, TheStreamTakesTheScreensStageWhenOnlyWhatIsOverItDiffers) {
  const uint32_t kW = GetParam().first;
  const uint32_t kH = GetParam().second;
  const double t = scenes::kSceneTime;
  Slide words;
  words.kind = SlideKind::Lyrics;
  words.text = "Be thou my vision";
  const auto zoom = [&](SlideLayout layout) {
    LiveState live = scenes::slow_zoom_full(kW, kH, false);
    for (OutputLive& out : live.outputs) {
      out.look.layout = layout;
      out.slide = words;
    }
    live.outputs[1].look.font = SlideFont::Sans;  // the stream's text is its own
    live.outputs[0].look.font = SlideFont::Serif;
    return live;
  };
  struct Case {
    const char* name;
    LiveState live;
    bool same_stage;
    bool taken;
  };
  std::vector<Case> cases;
  cases.push_back({"zoom, other font", zoom(SlideLayout::Full), true, true});
  cases.push_back({"side panel, other font", zoom(SlideLayout::SideLeft), true, true});
  LiveState fading = scenes::background_fade(kW, kH, false);
  for (OutputLive& out : fading.outputs) out.slide = words;
  fading.outputs[1].look.shadow = !fading.outputs[0].look.shadow;
  cases.push_back({"background fade, other shadow", fading, true, true});
  LiveState dim = zoom(SlideLayout::Full);
  dim.outputs[1].look.dim = dim.outputs[0].look.dim + 0.2f;
  cases.push_back({"other dim", dim, false, false});
  LiveState vignette = zoom(SlideLayout::Full);
  vignette.outputs[1].look.vignette = !vignette.outputs[0].look.vignette;
  cases.push_back({"other vignette", vignette, false, false});
  LiveState later = zoom(SlideLayout::Full);
  later.outputs[1].bg_t0 += 1.0;
  cases.push_back({"zoom begun later", later, false, false});
  LiveState clean = zoom(SlideLayout::Full);
  clean.outputs[1].clean = true;
  clean.outputs[1].clean_t0 = t - 0.1;
  cases.push_back({"clean view coming on", clean, false, false});
  LiveState text_off = zoom(SlideLayout::Full);
  text_off.outputs[1].slide.reset();
  cases.push_back({"no text on one", text_off, false, false});
  LiveState broken = zoom(SlideLayout::Full);
  broken.brk.show = Showable{true, t - 3.0};
  broken.brk.place = Where{false, true};
  cases.push_back({"break over the stream only", broken, true, false});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(same_picture_on_both(c.live, t));
    EXPECT_EQ(same_stage_on_both(c.live, t), c.same_stage);
    BothAndApart r(kW, kH);
    const uint8_t* before = r.render_until_loaded(c.live, t);
    auto [both, apart, screen, stream, screen_apart, stream_apart] =
        std::tie(r.both, r.apart, r.screen, r.stream, r.screen_apart, r.stream_apart);
    EXPECT_EQ(stream, FrameBytes(stream_apart.pixels().begin(), stream_apart.pixels().end()));
    EXPECT_EQ(screen, FrameBytes(screen_apart.pixels().begin(), screen_apart.pixels().end()));
    EXPECT_NE(stream, screen);
    EXPECT_EQ(both.used_sources(), apart.used_sources());
    EXPECT_EQ(both.animating(), apart.animating());
    // Taken, not drawn: output 1 comes back in other storage.
    EXPECT_EQ(stream.data() != before, c.taken);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, StageShareTest,
                         testing::Values(std::pair<uint32_t, uint32_t>{192, 108},
                                         std::pair<uint32_t, uint32_t>{1280, 720}));

// The background under a Cover backdrop is not drawn, but its source stays wanted.
TEST(PlateTest, HiddenVideoUnderCoverStaysWanted) {
  Canvas canvas;
  test::FakeRenderSources sources;
  LiveState live;
  Slide slide;
  slide.kind = SlideKind::Lyrics;
  slide.text = "Words";
  live.outputs[0].slide = slide;
  live.outputs[0].background = Background::video("/v.mp4");
  live.outputs[0].look.layout = SlideLayout::Cover;
  for (int i = 0; i < 3; ++i) {
    FrameBuffer frame(64, 36);
    canvas.begin_render();
    canvas.render_output(frame, live, 0, 100.0, sources);
    EXPECT_EQ(canvas.used_sources(), (WantedSources{{"v:10:/v.mp4", 0}}));
  }
}

}  // namespace
}  // namespace vesperine

namespace vesperine {
namespace {

// Fitted pictures that nobody comes back for do not pile up: the oldest go first.
TEST(RenderPrepTest, UntakenResultsAreBounded) {
  RenderPrep prep;
  const auto key = [](int i) {
    std::string path = std::to_string(i);
    path.insert(0, 1, 'p');
    return RenderPrep::Key{path, 0};
  };
  auto picture = std::make_shared<Picture>();
  picture->width = 8;
  picture->height = 8;
  picture->pixels.assign(8 * 8 * 4, 200);
  const auto fitted = [&](const RenderPrep::Key& k, uint32_t w, uint32_t h) {
    return test::render_until_loaded([&] { return !prep.has_result(k, w, h); });
  };
  for (int i = 0; i < 12; ++i) {
    // One at a time, so the order of finishing is the order of asking.
    prep.request(key(i), picture, 32, 18);
    ASSERT_TRUE(fitted(key(i), 32, 18));
    ASSERT_TRUE(prep.take(key(i), 32, 18));
    prep.request(key(i), picture, 32, 18);  // fitted again, left
    ASSERT_TRUE(fitted(key(i), 32, 18));
  }
  std::vector<int> left;
  for (int i = 0; i < 12; ++i) {
    if (prep.take(key(i), 32, 18)) left.push_back(i);
  }
  EXPECT_EQ(left, (std::vector<int>{4, 5, 6, 7, 8, 9, 10, 11}));
  static_assert(RenderPrep::kMaxDone == 8);
  // A result for another frame size is not handed out.
  prep.request({"q", 0}, picture, 32, 18);
  ASSERT_TRUE(fitted({"q", 0}, 32, 18));
  EXPECT_FALSE(prep.take({"q", 0}, 64, 36).has_value());
}

}  // namespace
}  // namespace vesperine
