// The texts along the bottom of an output (ticker, captions, the slide's credit line, the lower
// third) never cover one another nor the slide's own text, and keep their own places where
// they would not.
#include "engine/lower_texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/canvas.h"
#include "render_until_loaded.h"
#include "scenes/reference_scenes.h"

namespace vesperine {
namespace {

constexpr size_t kTicker = static_cast<size_t>(LowerText::Ticker);
constexpr size_t kCredit = static_cast<size_t>(LowerText::Credit);
constexpr size_t kCaptions = static_cast<size_t>(LowerText::Captions);
constexpr size_t kLower = static_cast<size_t>(LowerText::LowerThird);

// The rule over rectangles, in a 100-high frame at s = 1 (gap 6).
TEST(LowerTexts, PlacesKeepClearOfOneAnotherAndOfTheSlidesText) {
  struct Case {
    const char* name;
    std::array<TextRect, kLowerTextCount> natural;  // ticker, credit, captions, lower third
    std::vector<TextRect> caption_boxes;            // newest 1, 2, ... lines
    std::vector<TextRect> slide_text;
    std::array<float, kLowerTextCount> y;  // where each is placed; -1: it gives way
    size_t caption_lines;
  };
  const TextRect ticker{0, 90, 200, 10};
  const TextRect credit{80, 84, 40, 8};
  const std::vector<TextRect> two_lines{{60, 76, 80, 8}, {50, 68, 100, 16}};
  const TextRect lower{10, 35, 60, 20};
  const std::vector<Case> cases{
      {"apart: kept exactly",
       {ticker, {}, two_lines[1], lower}, two_lines, {}, {90, -1, 68, 35}, 2},
      {"a credit line on the ticker goes up clear of it, the captions clear of the credit line",
       {ticker, credit, two_lines[1], {}}, two_lines, {}, {90, 76, 54, -1}, 2},
      {"captions that would cover the slide's text show only their newest line",
       {ticker, {}, two_lines[1], {}}, two_lines, {{70, 60, 60, 14}}, {90, -1, 76, -1}, 1},
      {"captions whose newest line alone would cover it give way",
       {ticker, {}, two_lines[1], {}}, two_lines, {{70, 70, 60, 14}}, {90, -1, -1, -1}, 0},
      {"a credit line lifted onto the slide's text gives way",
       {ticker, credit, {}, {}}, {}, {{90, 72, 10, 8}}, {90, -1, -1, -1}, 0},
      {"a lower third on the slide's text comes down onto the captions",
       {ticker, {}, two_lines[1], lower}, two_lines, {{0, 30, 40, 10}}, {90, -1, 68, 42}, 2},
      {"...and over only the newest caption line when that clears it",
       {ticker, {}, two_lines[1], lower}, two_lines, {{0, 30, 40, 15}}, {90, -1, 76, 50}, 1},
      {"...and gives way when nothing clears it, the captions keeping their lines",
       {ticker, {}, two_lines[1], lower}, two_lines, {{0, 30, 40, 25}}, {90, -1, 68, -1}, 2},
      {"beside the slide's text: kept",
       {ticker, {}, two_lines[1], lower}, two_lines, {{100, 0, 100, 66}}, {90, -1, 68, 35}, 2},
      {"the ticker never moves", {ticker, {}, {}, {}}, {}, {{0, 80, 200, 20}}, {90, -1, -1, -1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LowerTexts texts;
    texts.clear(100.0f);
    texts.natural = c.natural;
    texts.caption_boxes = c.caption_boxes;
    texts.slide_text = c.slide_text;
    texts.place(1.0f);
    for (size_t i = 0; i < kLowerTextCount; ++i) {
      if (c.y[i] < 0.0f) {
        EXPECT_TRUE(texts.placed[i].empty()) << i;
      } else {
        EXPECT_FALSE(texts.placed[i].empty()) << i;
        EXPECT_EQ(texts.placed[i].y, c.y[i]) << i;
      }
    }
    EXPECT_EQ(texts.caption_lines, c.caption_lines);
  }
}

const char* kNames[kLowerTextCount] = {"ticker", "credit line", "captions", "lower third"};

// Pixels (RGBA) that differ by more than 2 in a channel.
bool differs(const FrameBytes& a, const FrameBytes& b, size_t i) {
  for (size_t c = 0; c < 3; ++c) {
    if (std::abs(int{a[i + c]} - int{b[i + c]}) > 2) return true;
  }
  return false;
}

struct Combination {
  bool ticker = false;
  bool credit = false;
  bool captions = false;
  bool lower = false;
  SlideLayout layout = SlideLayout::Full;
  LowerThirdStyle style = LowerThirdStyle::Classic;
  bool large = false;  // two large caption lines that wrap to three
  bool verse = true;   // the slide's words (without: the slide shows no text)

  std::string describe() const {
    return std::string("ticker ") + std::to_string(ticker) + " credit " + std::to_string(credit) +
           " captions " + std::to_string(captions) + " lower third " + std::to_string(lower) +
           " layout " + std::to_string(static_cast<int>(layout)) + " style " +
           std::to_string(static_cast<int>(style)) + " large " + std::to_string(large);
  }
};

// The lyrics scene on the stream with what the combination shows.
LiveState scene(uint32_t width, uint32_t height, const Combination& c) {
  LiveState live = scenes::lyrics(width, height, true);
  live.outputs[0].look.layout = c.layout;
  if (!c.credit) live.outputs[0].slide->caption.clear();
  if (!c.verse) live.outputs[0].slide->text.clear();
  live.ticker.show.visible = c.ticker;
  live.ticker.show.t0 = scenes::kSceneTime - 3.0;
  live.lower_third.show.visible = c.lower;
  live.lower_third.style = c.style;
  live.caption.show = Showable{c.captions, scenes::kSceneTime - 3.0};
  live.caption.last_t = scenes::kSceneTime - 1.0;
  live.caption.large = c.large;
  live.caption.lines = {"and the grace that brought us safe thus far",
                        c.large ? "will lead us home, as it has always done, through every "
                                  "danger, toil and snare"
                                : "will lead us home"};
  return live;
}

void render(Canvas& canvas, scenes::PatternSources& sources, FrameBytes& pixels, uint32_t width,
            uint32_t height, const LiveState& live, int output) {
  test::render_until_loaded([&] {
    canvas.begin_render();
    canvas.render_output(pixels, 0, width, height, live, output, scenes::kSceneTime, sources);
    return canvas.pictures_loading();
  });
}

// Every combination of ticker, lower third, captions and a credited lyrics slide on the stream
// and the in-church screen at 720p and 1080p: with the full-screen and side-panel layouts, a narrow and a full-width
// lower third, two small caption lines and two large ones that wrap to three. What the draw
// calls used never overlaps, and not one pixel of the verse is changed by any of them.
TEST(LowerTexts, NoTwoOnAirTextsOverlapInAnyCombination) {
  for (const auto& [width, height] : {std::pair{1280u, 720u}, std::pair{1920u, 1080u}}) {
    Canvas canvas;
    scenes::PatternSources sources;
    sources.frame_width = width;
    sources.frame_height = height;
    FrameBytes pixels(size_t{width} * height * 4);
    for (const auto& [output, layout] :
         {std::pair{1, SlideLayout::Full}, std::pair{1, SlideLayout::SideRight},
          std::pair{0, SlideLayout::Full}, std::pair{0, SlideLayout::SideRight}}) {
      // The verse alone, and where its words are: the pixels that differ from the slide
      // without words.
      FrameBytes verse(pixels.size());
      render(canvas, sources, verse, width, height, scene(width, height, {.layout = layout}),
             output);
      FrameBytes wordless(pixels.size());
      render(canvas, sources, wordless, width, height,
             scene(width, height, {.layout = layout, .verse = false}), output);
      std::vector<size_t> words;
      for (size_t i = 0; i < verse.size(); i += 4) {
        if (differs(verse, wordless, i)) words.push_back(i);
      }
      ASSERT_GT(words.size(), size_t{1000});
      for (int shown = 1; shown < 16; ++shown) {
        for (const LowerThirdStyle style : {LowerThirdStyle::Classic, LowerThirdStyle::Banner}) {
          for (const bool large : {false, true}) {
            const Combination c{(shown & 1) != 0, (shown & 2) != 0, (shown & 4) != 0,
                                (shown & 8) != 0, layout, style, large};
            SCOPED_TRACE(std::to_string(height) + "p output " + std::to_string(output) + " " +
                         c.describe());
            render(canvas, sources, pixels, width, height, scene(width, height, c), output);
            const LowerTexts& texts = canvas.lower_texts;
            const auto& drawn = texts.drawn;
            EXPECT_EQ(!drawn[kTicker].empty(), c.ticker);
            // Shown when on: with this verse there is always room for the captions' newest
            // lines and for the narrow lower third; the full-width one may give way.
            EXPECT_EQ(!drawn[kCaptions].empty(), c.captions);
            if (style == LowerThirdStyle::Classic) {
              EXPECT_EQ(!drawn[kLower].empty(), c.lower);
            } else {
              EXPECT_TRUE(c.lower || drawn[kLower].empty());
            }
            EXPECT_TRUE(c.credit || drawn[kCredit].empty());
            for (size_t a = 0; a < kLowerTextCount; ++a) {
              for (size_t b = a + 1; b < kLowerTextCount; ++b) {
                EXPECT_FALSE(drawn[a].overlaps(drawn[b])) << kNames[a] << " and " << kNames[b];
              }
              EXPECT_GE(drawn[a].y, 0.0f) << kNames[a] << " lifted off the top";
            }
            size_t covered = 0;
            for (const size_t i : words) covered += differs(pixels, verse, i) ? 1 : 0;
            EXPECT_EQ(covered, 0u) << "pixels of the verse drawn over";
            // Where no two would overlap nor cover the verse at their own places, every one
            // keeps its place.
            bool any_overlap = false;
            for (size_t a = 0; a < kLowerTextCount; ++a) {
              for (const TextRect& line : texts.slide_text) {
                any_overlap = any_overlap || texts.natural[a].overlaps(line);
              }
              for (size_t b = a + 1; b < kLowerTextCount; ++b) {
                any_overlap = any_overlap || texts.natural[a].overlaps(texts.natural[b]);
              }
            }
            for (size_t a = 0; a < kLowerTextCount && !any_overlap; ++a) {
              if (!texts.natural[a].empty()) {
                EXPECT_EQ(drawn[a].y, texts.natural[a].y) << kNames[a] << " moved";
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace vesperine
