// The texts along the bottom of an output (ticker, captions, the slide's credit line, the lower
// third) never cover one another, and keep their own places where they would not.
#include "engine/lower_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/canvas.h"
#include "render_until_loaded.h"
#include "scenes/reference_scenes.h"

namespace vesperine {
namespace {

TEST(LowerTexts, StackingLiftsOnlyWhatOverlaps) {
  struct Case {
    const char* name;
    std::vector<TextRect> in;
    std::vector<TextRect> out;
  };
  const std::vector<Case> cases{
      {"apart, or only touching: kept exactly",
       {{0, 90, 100, 10}, {0, 70, 100, 20}, {200, 85, 50, 10}},
       {{0, 90, 100, 10}, {0, 70, 100, 20}, {200, 85, 50, 10}}},
      {"the higher one goes up clear of the lower, listed in either order",
       {{10, 60, 50, 30}, {0, 80, 100, 20}},
       {{10, 46, 50, 30}, {0, 80, 100, 20}}},
      {"lifted into a third one: lifted past it too",
       {{0, 80, 100, 20}, {0, 72, 100, 10}, {0, 60, 100, 10}},
       {{0, 80, 100, 20}, {0, 66, 100, 10}, {0, 52, 100, 10}}},
      {"beside each other: no lift",
       {{0, 80, 100, 20}, {100, 75, 40, 20}},
       {{0, 80, 100, 20}, {100, 75, 40, 20}}},
      {"an empty one is neither lifted nor in the way",
       {{0, 80, 100, 20}, {0, 85, 0, 0}},
       {{0, 80, 100, 20}, {0, 85, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TextRect> rects = c.in;
    stack_from_bottom(rects, 4.0f);
    for (size_t i = 0; i < rects.size(); ++i) {
      EXPECT_EQ(rects[i].x, c.out[i].x) << i;
      EXPECT_EQ(rects[i].y, c.out[i].y) << i;
      EXPECT_EQ(rects[i].h, c.out[i].h) << i;
    }
  }
}

const char* kNames[kLowerTextCount] = {"ticker", "credit line", "captions", "lower third"};

// Every combination of ticker, lower third, captions and a credited lyrics slide, as the
// renderer lays them out on the stream at 720p and 1080p: with the full-screen and side-panel
// layouts, a narrow and a full-width lower third, one small and two large caption lines.
TEST(LowerTexts, NoTwoOnAirTextsOverlapInAnyCombination) {
  for (const auto& [width, height] : {std::pair{1280u, 720u}, std::pair{1920u, 1080u}}) {
    Canvas canvas;
    scenes::PatternSources sources;
    sources.frame_width = width;
    sources.frame_height = height;
    FrameBytes pixels(size_t{width} * height * 4);
    const float s = static_cast<float>(height) / 720.0f;
    for (int shown = 0; shown < 16; ++shown) {
      for (const SlideLayout layout : {SlideLayout::Full, SlideLayout::SideRight}) {
        for (const LowerThirdStyle style : {LowerThirdStyle::Classic, LowerThirdStyle::Banner}) {
          for (const bool large : {false, true}) {
            const bool ticker = (shown & 1) != 0;
            const bool credit = (shown & 2) != 0;
            const bool captions = (shown & 4) != 0;
            const bool lower = (shown & 8) != 0;
            SCOPED_TRACE(std::to_string(height) + "p ticker " + std::to_string(ticker) +
                         " credit " + std::to_string(credit) + " captions " +
                         std::to_string(captions) + " lower third " + std::to_string(lower) +
                         " layout " + std::to_string(static_cast<int>(layout)) + " style " +
                         std::to_string(static_cast<int>(style)) + " large " +
                         std::to_string(large));
            LiveState live = scenes::lyrics(width, height, true);
            live.outputs[0].look.layout = layout;
            if (!credit) live.outputs[0].slide->caption.clear();
            live.ticker.show.visible = ticker;
            live.ticker.show.t0 = scenes::kSceneTime - 3.0;
            live.lower_third.show.visible = lower;
            live.lower_third.style = style;
            live.caption.show = Showable{captions, scenes::kSceneTime - 3.0};
            live.caption.last_t = scenes::kSceneTime - 1.0;
            live.caption.large = large;
            live.caption.lines = {"and the grace that brought us safe thus far",
                                  large ? "will lead us home, as it has always done, through "
                                          "every danger, toil and snare"
                                        : "will lead us home"};
            test::render_until_loaded([&] {
              canvas.begin_render();
              canvas.render_output(pixels, 0, width, height, live, 1, scenes::kSceneTime,
                                   sources);
              return canvas.pictures_loading();
            });
            const LowerTexts& texts = canvas.lower_texts;
            EXPECT_EQ(!texts[LowerText::Ticker].empty(), ticker);
            EXPECT_EQ(!texts[LowerText::Credit].empty(), credit);
            EXPECT_EQ(!texts[LowerText::Captions].empty(), captions);
            EXPECT_EQ(!texts[LowerText::LowerThird].empty(), lower);
            // Where no two overlap as drawn by their own rules, every one keeps its place.
            bool any_overlap = false;
            for (size_t a = 0; a < kLowerTextCount; ++a) {
              for (size_t b = a + 1; b < kLowerTextCount; ++b) {
                any_overlap = any_overlap || texts.natural[a].overlaps(texts.natural[b]);
              }
            }
            const auto placed = texts.stacked(s);
            for (size_t a = 0; a < kLowerTextCount; ++a) {
              for (size_t b = a + 1; b < kLowerTextCount; ++b) {
                EXPECT_FALSE(placed[a].overlaps(placed[b])) << kNames[a] << " and " << kNames[b];
              }
              if (!any_overlap) EXPECT_EQ(placed[a].y, texts.natural[a].y) << kNames[a] << " moved";
              EXPECT_GE(placed[a].y, 0.0f) << kNames[a] << " lifted off the top";
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace vesperine
