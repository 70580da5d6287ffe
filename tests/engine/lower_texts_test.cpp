// The texts along the bottom of an output (ticker, captions, the slide's credit line, the lower
// third) never cover one another nor the slide's own text: the slide's text makes room above
// them, and what still cannot be shown is reported for its card.
#include "engine/lower_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "render_until_loaded.h"
#include "scenes/reference_scenes.h"

namespace vesperine {
namespace {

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
      {"...but never makes the captions show fewer lines: it gives way",
       {ticker, {}, two_lines[1], lower}, two_lines, {{0, 30, 40, 15}}, {90, -1, 68, -1}, 2},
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

// ---- On rendered pixels ----

void render(Canvas& canvas, scenes::PatternSources& sources, FrameBytes& pixels, uint32_t width,
            uint32_t height, const LiveState& live, int output) {
  test::render_until_loaded([&] {
    canvas.begin_render();
    canvas.render_output(pixels, 0, width, height, live, output, scenes::kSceneTime, sources);
    return canvas.pictures_loading();
  });
}


enum class Words : uint8_t { Lyrics, Scripture, TooManyLines };
enum class CaptionText : uint8_t { About150, Large200, Long600 };

const std::string kCaptions[] = {
    "Please stand with us as we read the Gospel, then be seated for the prayers tonight; we "
    "remember all who are sick and all who care for them.",
    "Welcome to everyone joining us this morning, here in the church and at home. After the "
    "reading we will pray together for our families, our neighbours and all who are in need "
    "this week.",
    std::string(
        "We give thanks for the harvest and for every hand that brought it in, for the rain and "
        "the sun, for the farmers of this valley and the shops that sell their bread; ") +
        "we pray for those who have too little while others have more than enough, for the "
        "lonely at their tables and the children who go to school hungry, and for ourselves, "
        "that we may share what we have been given gladly and without counting the cost, as we "
        "have been shown how to do; and we ask for patience in the long winter ahead of us."};

struct TextsCase {
  Words words;
  SlideLayout layout;
  int output;
  uint32_t height;
  LowerThirdStyle style;
  CaptionText caption;
  WaitingTexts waiting;  // what the output reports it left out
};

std::string describe(const TextsCase& c) {
  return std::to_string(c.height) + "p output " + std::to_string(c.output) + " words " +
         std::to_string(static_cast<int>(c.words)) + " layout " +
         std::to_string(static_cast<int>(c.layout)) + " style " +
         std::to_string(static_cast<int>(c.style)) + " caption " +
         std::to_string(static_cast<int>(c.caption));
}

// What one render of a case leaves out or changes, to find where each text's pixels land.
enum class Variant : uint8_t {
  Whole,
  SlideRecoloured,
  NoLowerThirdText,
  NoCaptionText,
  NoTickerText,
  LogoAlone,  // nothing but the logo (and the live badge), which goes where it goes regardless
  Nothing
};

LiveState texts_scene(const TextsCase& c, Variant variant) {
  const uint32_t width = c.height * 16 / 9;
  LiveState live = scenes::lyrics(width, c.height, false);
  Slide& slide = *live.outputs[0].slide;
  switch (c.words) {
    case Words::Lyrics:
      break;
    case Words::Scripture:
      slide.kind = SlideKind::Scripture;
      slide.caption = "John 3:16-17 WEB";
      slide.text =
          "For God so loved the world, that he gave his only born Son, that whoever believes in "
          "him should not perish, but have eternal life. For God didn't send his Son into the "
          "world to judge the world, but that the world should be saved through him.";
      break;
    case Words::TooManyLines:
      slide.text.clear();
      for (int i = 1; i <= 20; ++i) {
        slide.text += "Line " + std::to_string(i) + " of a song that goes on and on\n";
      }
      break;
  }
  live.outputs[0].look.layout = c.layout;
  if (variant == Variant::SlideRecoloured) live.outputs[0].look.color = Rgb{255, 200, 0};
  const bool logo_only = variant == Variant::LogoAlone || variant == Variant::Nothing;
  if (logo_only) live.outputs[0].slide.reset();
  live.outputs[1] = live.outputs[0];
  live.lower_third.style = c.style;
  if (variant == Variant::NoLowerThirdText) {
    live.lower_third.name.clear();
    live.lower_third.title.clear();
  }
  if (variant == Variant::NoTickerText) live.ticker.text.clear();
  live.ticker.show.visible = !logo_only;
  live.lower_third.show.visible = !logo_only;
  live.logo.show.visible = variant != Variant::Nothing;
  live.caption.show = Showable{!logo_only, scenes::kSceneTime - 3.0};
  live.caption.last_t = scenes::kSceneTime - 1.0;
  live.caption.large = c.caption == CaptionText::Large200;
  live.caption.lines = {variant == Variant::NoCaptionText
                            ? std::string()
                            : kCaptions[static_cast<size_t>(c.caption)]};
  return live;
}

using Pixels = std::vector<size_t>;  // pixel indices, ascending

// The pixels (RGBA) that differ by more than 2 in a colour channel.
Pixels differing(const FrameBytes& a, const FrameBytes& b) {
  Pixels out;
  for (size_t i = 0; i < a.size(); i += 4) {
    for (size_t c = 0; c < 3; ++c) {
      if (std::abs(int{a[i + c]} - int{b[i + c]}) > 2) {
        out.push_back(i / 4);
        break;
      }
    }
  }
  return out;
}

size_t shared(const Pixels& a, const Pixels& b) {
  Pixels both;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
  return both.size();
}

// The runs of rows holding the set's bright pixels (white text): its lines of text.
size_t text_rows(const Pixels& set, const FrameBytes& pixels, uint32_t width) {
  std::vector<bool> rows(pixels.size() / 4 / width, false);
  for (const size_t p : set) {
    const uint8_t* px = pixels.data() + p * 4;
    if (px[0] > 200 && px[1] > 200 && px[2] > 200) rows[p / width] = true;
  }
  size_t runs = 0;
  for (size_t y = 0; y < rows.size(); ++y) runs += rows[y] && (y == 0 || !rows[y - 1]) ? 1 : 0;
  return runs;
}

// Every case has the ticker, the lower third and the captions on, as a church that captions its
// sermon has them, with the church's name in the corner (and the live badge on the stream). Where each text's pixels land is found by drawing the case again with only
// that text changed (the slide's words recoloured, the other texts emptied): the pixels that
// differ. Each text that is on must be drawn, every line of the newest caption shown (or the
// cut reported), no two texts' pixels may meet, and the output reports exactly what it left
// out.
TEST(LowerTexts, EveryTextThatIsOnIsDrawnWholeAndClearOfTheOthers) {
  using enum Words;
  using enum CaptionText;
  constexpr SlideLayout kFull = SlideLayout::Full;
  constexpr SlideLayout kBand = SlideLayout::LowerThird;
  constexpr LowerThirdStyle kClassic = LowerThirdStyle::Classic;
  constexpr LowerThirdStyle kBanner = LowerThirdStyle::Banner;
  const std::vector<TextsCase> cases{
      {Lyrics, kFull, 0, 720, kClassic, About150, {}},
      {Lyrics, kFull, 1, 1080, kBanner, About150, {}},
      {Lyrics, kFull, 0, 1080, kClassic, Large200, {}},
      {Lyrics, kFull, 1, 720, kBanner, Large200, {}},
      {Lyrics, kBand, 1, 720, kClassic, About150, {}},
      {Lyrics, kBand, 0, 1080, kBanner, About150, {}},
      {Lyrics, kBand, 1, 1080, kClassic, Large200, {}},
      {Lyrics, kBand, 0, 720, kBanner, Large200, {}},
      {Scripture, kFull, 1, 720, kClassic, About150, {}},
      {Scripture, kFull, 0, 1080, kBanner, About150, {}},
      {Scripture, kFull, 1, 1080, kClassic, Large200, {}},
      {Scripture, kFull, 0, 720, kBanner, Large200, {}},
      {Scripture, kBand, 0, 720, kClassic, About150, {}},
      {Scripture, kBand, 1, 1080, kBanner, About150, {}},
      {Scripture, kBand, 0, 1080, kClassic, Large200, {}},
      {Scripture, kBand, 1, 720, kBanner, Large200, {}},
      // What still cannot be shown is told: a caption far too long shows its end, and a slide
      // of twenty lines leaves no room for the lower third.
      {Lyrics, kFull, 0, 720, kBanner, Long600, {.captions_cut = true}},
      {Lyrics, kBand, 1, 1080, kClassic, Long600, {.captions_cut = true}},
      {TooManyLines, kFull, 1, 720, kBanner, Large200, {.lower_third = true}},
  };
  Canvas canvas;
  scenes::PatternSources sources;
  for (const TextsCase& c : cases) {
    SCOPED_TRACE(describe(c));
    const uint32_t width = c.height * 16 / 9;
    sources.frame_width = width;
    sources.frame_height = c.height;
    const auto draw = [&](Variant variant) {
      FrameBytes pixels(size_t{width} * c.height * 4);
      render(canvas, sources, pixels, width, c.height, texts_scene(c, variant), c.output);
      return pixels;
    };
    const FrameBytes whole = draw(Variant::Whole);
    const WaitingTexts waiting = canvas.waiting_texts(c.output);

    EXPECT_EQ(waiting.lower_third, c.waiting.lower_third);
    EXPECT_EQ(waiting.captions, c.waiting.captions);
    EXPECT_EQ(waiting.captions_cut, c.waiting.captions_cut);
    const Pixels slide = differing(whole, draw(Variant::SlideRecoloured));
    const Pixels lower = differing(whole, draw(Variant::NoLowerThirdText));
    const Pixels captions = differing(whole, draw(Variant::NoCaptionText));
    const Pixels ticker = differing(whole, draw(Variant::NoTickerText));
    const Pixels logo = differing(draw(Variant::LogoAlone), draw(Variant::Nothing));
    ASSERT_GT(slide.size(), 2000u) << "the slide's words";
    EXPECT_GT(ticker.size(), 500u) << "the ticker's text";
    EXPECT_GT(logo.size(), 500u) << "the church's name in the corner";
    // The name (white) is drawn unless the lower third waits.
    EXPECT_EQ(text_rows(lower, whole, width) > 0, !c.waiting.lower_third) << "the lower third";
    // Every line the newest caption wraps to, or the last lines of one that is cut.
    if (!c.waiting.captions) {
      const float s = static_cast<float>(c.height) / 720.0f;
      const float size = (c.caption == Large200 ? 38.0f : 28.0f) * s;
      const size_t newest =
          canvas.text()
              .wrap_text(kFontFigtreeSemiBold, kCaptions[static_cast<size_t>(c.caption)], size,
                         0.76f * static_cast<float>(width))
              .lines.size();
      const size_t rows = text_rows(captions, whole, width);
      if (c.waiting.captions_cut) {
        EXPECT_GE(rows, 3u);
        EXPECT_LT(rows, newest);
      } else {
        EXPECT_EQ(rows, newest) << "lines of the newest caption";
      }
    }
    const std::pair<const char*, const Pixels*> texts[] = {
        {"the slide's words", &slide},
        {"the lower third", &lower},
        {"the captions", &captions},
        {"the ticker", &ticker},
        {"the logo", &logo}};
    for (size_t a = 0; a < std::size(texts); ++a) {
      for (size_t b = a + 1; b < std::size(texts); ++b) {
        EXPECT_EQ(shared(*texts[a].second, *texts[b].second), 0u)
            << texts[a].first << " meet " << texts[b].first;
      }
    }
  }
}

// The lowest row holding any of the pixels.
size_t bottom_row(const Pixels& set, uint32_t width) { return set.empty() ? 0 : set.back() / width; }

// The slide's words make room when a text along the bottom comes on, gliding there over the
// slide transition's time, and stay put while caption lines come and go. Two canvases draw the
// same moments, one with the words recoloured, so that the pixels that differ are the words.
TEST(LowerTexts, TheSlidesWordsGlideClearOnceAndStayWhileCaptionsAreTyped) {
  constexpr uint32_t kW = 1280;
  constexpr uint32_t kH = 720;
  const double t0 = scenes::kSceneTime;
  LiveState live = scenes::lyrics(kW, kH, false);
  live.outputs[0].look.layout = SlideLayout::Full;
  live.outputs[0].transition = Transition::Fade;
  live.outputs[1] = live.outputs[0];
  live.lower_third.show = Showable{false, t0 - 100.0};
  live.caption.show = Showable{true, t0 - 100.0};
  live.caption.auto_clear = 0.0f;
  live.caption.lines = {"Good morning"};
  Canvas plain;
  Canvas recoloured;
  scenes::PatternSources sources;
  sources.frame_width = kW;
  sources.frame_height = kH;
  FrameBytes a(size_t{kW} * kH * 4);
  FrameBytes b(a.size());
  const auto words_at = [&](double t) {
    LiveState other = live;
    for (OutputLive& out : other.outputs) out.look.color = Rgb{255, 200, 0};
    const auto draw = [&](Canvas& canvas, FrameBytes& pixels, const LiveState& state) {
      test::render_until_loaded([&] {
        canvas.begin_render();
        canvas.render_output(pixels, 0, kW, kH, state, 0, t, sources);
        return canvas.pictures_loading();
      });
    };
    draw(plain, a, live);
    draw(recoloured, b, other);
    return differing(a, b);
  };
  const Pixels first = words_at(t0);
  // A long caption line, then a short one: the words do not move.
  live.caption.lines.push_back(kCaptions[static_cast<size_t>(CaptionText::About150)]);
  live.caption.last_t = t0 + 1.0;
  EXPECT_TRUE(words_at(t0 + 1.0) == first) << "the words moved with a caption line";
  live.caption.lines.push_back("Amen");
  live.caption.last_t = t0 + 2.0;
  EXPECT_TRUE(words_at(t0 + 2.0) == first) << "the words moved with a caption line";
  // The lower third comes on: the words glide up over 0.6 s.
  live.lower_third.show = Showable{true, t0 + 3.0};
  const size_t from = bottom_row(words_at(t0 + 3.0), kW);
  const size_t midway = bottom_row(words_at(t0 + 3.2), kW);
  const size_t settled = bottom_row(words_at(t0 + 3.7), kW);
  EXPECT_EQ(from, bottom_row(first, kW));
  EXPECT_LT(settled, from);
  EXPECT_LT(midway, from);
  EXPECT_GT(midway, settled);
  EXPECT_EQ(bottom_row(words_at(t0 + 5.0), kW), settled);
}

}  // namespace
}  // namespace vesperine
