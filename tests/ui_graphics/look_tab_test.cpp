/*
 * Checks the look panel on two levels: its summary and output rules as plain function calls, then
 * the panel itself drawn headless on a real App. The drawn tests choose a card through open_cards,
 * draw frames, and compare the engine's version or snapshots before and after. A click aims at the
 * rectangle recorded in the last frame, so a frame has to be drawn before it and again whenever
 * the layout changes.
 */
#include "ui_graphics/look_tab.h"

#include <gtest/gtest.h>

#include "app/theme.h"
#include "ui_graphics/graphics_tab.h"
#include "ui_graphics/look_rules.h"
#include "ui_kit/panel_fixture.h"

namespace vesperine::test {
namespace {

// The dim part is written even at zero, while soft edges and slow zoom are added only when on.
// Every field the summary shows is set before the first check, so the look's defaults don't matter
// here.
TEST(LookRules, EffectsSummary) {
  Look look;
  look.dim = 0.35f;
  look.vignette = true;
  look.slow_zoom = false;
  EXPECT_EQ(effects_summary(look), "Dim 35% \u00B7 soft edges");
  look.dim = 0;
  look.vignette = false;
  EXPECT_EQ(effects_summary(look), "Dim 0%");
  look.dim = 0.25f;
  look.vignette = true;
  look.slow_zoom = true;
  EXPECT_EQ(effects_summary(look), "Dim 25% \u00B7 soft edges \u00B7 slow zoom");
}

// With the first argument true, look_output gives output 0 whatever the target is; with false it
// gives the target itself, so (true, 1) is 0 and (false, 1) is 1.
TEST(LookRules, ListsAndTarget) {
  EXPECT_EQ(layout_label(kLayoutOptions[0]), "Full cover");
  EXPECT_EQ(layout_label(kLayoutOptions[1]), "Over picture");
  EXPECT_EQ(text_summary(Look{}), "Playfair (serif) \u00B7 Over picture");
  EXPECT_EQ(look_output(true, 1), 0);
  EXPECT_EQ(look_output(false, 1), 1);
  EXPECT_EQ(look_output(false, 0), 0);
  EXPECT_EQ(kGradientSwatches[0].first, kDefaultGradientTop);
  EXPECT_EQ(kGradientSwatches[0].second, kDefaultGradientBottom);
}

class LookTabTest : public PanelFixture {
 protected:
  std::function<void()> tab() {
    return [this] { look_tab(*app); };
  }
};

TEST_F(LookTabTest, UntouchedCardsSendNothing) {
  move_away();
  for (bool mirror : {true, false}) {
    if (mirror) app->engine->mirror_on(); else app->engine->mirror_off();
    for (const char* title : {"Text", "Effects", "Background", "Transition"}) {
      SCOPED_TRACE(title);
      app->open_cards[RightTab::Look] = title;
      frame(tab());
      // Read after the card's first frame, so just the two frames that follow are held to leaving
      // the engine unchanged.
      const uint64_t version = app->engine->version();
      frame(tab());
      frame(tab());
      EXPECT_EQ(app->engine->version(), version);
    }
  }
}

// Sliders without a width of their own in the panel's design are the look's slider width.
TEST_F(LookTabTest, SlidersHaveTheSliderWidth) {
  width = 440;  // wider than a slider and its label
  const struct {
    RightTab tab;
    const char* card;
    const char* slider;
  } cases[] = {
      {RightTab::Look, "Text", "slider:##size"},
      {RightTab::Look, "Effects", "slider:##dim"},
      {RightTab::Graphics, "Ticker", "slider:##speed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slider);
    app->open_cards[c.tab] = c.card;
    frame([&] { c.tab == RightTab::Look ? look_tab(*app) : graphics_tab(*app); });
    // Must come before the lookups below: operator[] on the map would add an empty rectangle for a
    // missing name.
    ASSERT_TRUE(has_item(c.slider));
    EXPECT_FLOAT_EQ(items.rects[c.slider].GetWidth(), ui::kSliderWidth);
    EXPECT_GE(items.rects[c.slider].GetHeight(), ui::kMinWidgetHeight);
  }
}

TEST_F(LookTabTest, SwatchGoesToTheChosenOutputWithTheTransition) {
  app->engine->mirror_off();
  app->open_cards[RightTab::Look] = "Background";
  app->transition = Transition::Wipe;
  frame(tab());
  click("look_target:Stream", tab());
  EXPECT_EQ(app->look_target, 1);
  const LiveState before = app->engine->snapshot();
  click("swatch:3", tab());
  LiveState after = app->engine->snapshot();
  const Background expected = Background::gradient(kGradientSwatches[3].first, kGradientSwatches[3].second);
  EXPECT_EQ(after.outputs[1].background, expected);
  EXPECT_EQ(after.outputs[1].transition, Transition::Wipe);
  EXPECT_EQ(after.outputs[0].background, before.outputs[0].background);

  // Same-picture mode: both outputs, whatever the chips said.
  app->engine->mirror_on();
  frame(tab());  // the hint replaces the chips, so the swatches move
  // A different swatch from the first click: output 1 already holds swatch 3, so repeating it
  // would pass there without anything being sent.
  click("swatch:5", tab());
  after = app->engine->snapshot();
  const Background fifth = Background::gradient(kGradientSwatches[5].first, kGradientSwatches[5].second);
  EXPECT_EQ(after.outputs[0].background, fifth);
  EXPECT_EQ(after.outputs[1].background, fifth);
  EXPECT_EQ(app->look_target, 1);  // kept for when the pictures differ again
}

}  // namespace
}  // namespace vesperine::test
