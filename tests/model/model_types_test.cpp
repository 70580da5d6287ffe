/*
 * Pins the start values that the defaults() factories hand out and the text form of enumerators.
 * Each test builds its own objects and compares them field by field, so a changed default shows up
 * as one named mismatch.
 */
#include <gtest/gtest.h>

#include "model/saved.h"

namespace vesperine {
namespace {

TEST(LiveStateDefaults, FreshStartValues) {
  const LiveState state = LiveState::defaults();
  EXPECT_EQ(state.version, 1u);
  EXPECT_TRUE(state.mirror);
  EXPECT_EQ(state.canvas, (std::array<uint32_t, 2>{1280, 720}));
  EXPECT_EQ(state.caption.last_t, 0.0);
  for (const OutputLive& out : state.outputs) {
    EXPECT_EQ(out.background, Background::gradient({28, 32, 58}, {92, 52, 74}));
    EXPECT_EQ(out.bg_t0, -10.0);
    EXPECT_EQ(out.slide_t0, -10.0);
    EXPECT_EQ(out.black_t0, -10.0);
    EXPECT_EQ(out.pip_t0, -10.0);
    EXPECT_EQ(out.clean_t0, -10.0);
    // The f suffix matters: 0.36 as a double differs from 0.36f, so the exact comparison would
    // fail without it.
    EXPECT_EQ(out.pip_size, 0.36f);
    EXPECT_EQ(out.pip_corner, 1);
  }
  // The loop above covers what both outputs share. Font and layout depend on the index, so they
  // are checked per output.
  EXPECT_EQ(state.outputs[0].look.font, SlideFont::Serif);
  EXPECT_EQ(state.outputs[0].look.layout, SlideLayout::Full);
  EXPECT_EQ(state.outputs[1].look.font, SlideFont::Sans);
  EXPECT_EQ(state.outputs[1].look.layout, SlideLayout::LowerThird);
  for (const Showable* show : {&state.lower_third.show, &state.title.show, &state.caption.show,
                               &state.ticker.show, &state.logo.show, &state.brk.show}) {
    EXPECT_EQ(*show, (Showable{false, -10.0}));
  }
  ASSERT_EQ(state.brk.ads.size(), 2u);
  EXPECT_EQ(state.brk.ads[1].label(), "Give online");
  EXPECT_EQ(state.caption.place, Where::both());
  EXPECT_EQ(state.ticker.place, Where::stream_only());
}

TEST(SettingsDefaults, FreshStartValues) {
  const Settings settings = Settings::defaults();
  EXPECT_TRUE(settings.destinations.empty());
  EXPECT_EQ(settings.quality, Quality::Hd720);
  EXPECT_EQ(settings.bitrate_kbps, 4000u);
  EXPECT_EQ(settings.projector_display, 2u);
  EXPECT_EQ(settings.verses_per_slide, 1u);
  EXPECT_FALSE(settings.record_dir.empty());
}

// Lookup by name is exact, including case: "hd1080" gives nullopt and not a fallback enumerator.
TEST(Enums, NamesRoundTrip) {
  EXPECT_EQ(enum_name(SlideLayout::SideRight), "SideRight");
  EXPECT_EQ(enum_from_name<Quality>("Hd1080"), Quality::Hd1080);
  EXPECT_EQ(enum_from_name<Quality>("hd1080"), std::nullopt);
}

}  // namespace
}  // namespace vesperine
