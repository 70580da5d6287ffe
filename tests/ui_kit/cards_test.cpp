/*
 * Checks the rule that a tab has at most one open card, the width left for a card's title, and the
 * header's two separate click areas, and that the panel fonts hold the symbols listed here. The
 * header tests draw two cards through a CardStack that shares the fixture's open map, so a click
 * in one frame changes what the next frame draws.
 */
#include "ui_kit/cards.h"

#include <gtest/gtest.h>

#include "ui_kit/panel_fixture.h"

namespace vesperine::test {
namespace {

// A tab without an open card has no entry in the map at all, which is why closing is checked with
// count as well as with card_is_open.
TEST(OpenCards, OneOpenCardPerTab) {
  OpenCards open{{RightTab::Graphics, "Lower third"}, {RightTab::Sound, "Microphone"}, {RightTab::Look, "Text"}};
  toggle_open_card(open, RightTab::Graphics, "Lower third");  // the open card closes
  EXPECT_EQ(open.count(RightTab::Graphics), 0u);
  EXPECT_FALSE(card_is_open(open, RightTab::Graphics, "Lower third"));
  toggle_open_card(open, RightTab::Graphics, "Title");  // none open: opens
  EXPECT_TRUE(card_is_open(open, RightTab::Graphics, "Title"));
  toggle_open_card(open, RightTab::Graphics, "Ticker");  // another: replaces
  EXPECT_TRUE(card_is_open(open, RightTab::Graphics, "Ticker"));
  EXPECT_FALSE(card_is_open(open, RightTab::Graphics, "Title"));
  // The other tabs keep theirs.
  EXPECT_TRUE(card_is_open(open, RightTab::Sound, "Microphone"));
  EXPECT_TRUE(card_is_open(open, RightTab::Look, "Text"));
}

// The title gets the width less 96 but never under 80: 330 gives 234, while 150 would give 54 and
// is raised to 80.
TEST(OpenCards, TitleAreaLeavesRoomForTheControl) {
  EXPECT_FLOAT_EQ(card_title_width(150), 80);
  EXPECT_FLOAT_EQ(card_title_width(100), 80);
  EXPECT_FLOAT_EQ(card_title_width(330), 234);
}

// Card A has a pill and starts open; card B has no control and starts closed. The pill reports
// through its own flag, apart from the header's returned click, so a test can tell which of the
// two a press reached.
class CardHeaderTest : public PanelFixture {
 protected:
  void draw() {
    CardStack cards(open, RightTab::Graphics);
    cards.card("A", [&](bool is_open) {
      bool pill = false;
      const bool clicked = card_header(is_open, "A", show_dot_color(false), "summary of A",
                                       graphic_show_control(false, pill));
      if (pill) ++pill_clicks;
      return clicked;
    });
    cards.card("B", [&](bool is_open) {
      b_drawn_open = is_open;
      return card_header(is_open, "B", std::nullopt, "summary of B", no_header_control());
    });
    cards.finish();
  }
  std::function<void()> drawer() {
    return [this] { draw(); };
  }

  OpenCards open{{RightTab::Graphics, "A"}};
  int pill_clicks = 0;
  bool b_drawn_open = false;
};

TEST_F(CardHeaderTest, PillClickNeverTogglesTheCard) {
  frame(drawer());
  click("control:A", drawer());
  EXPECT_EQ(pill_clicks, 1);
  EXPECT_TRUE(card_is_open(open, RightTab::Graphics, "A"));
}

TEST_F(CardHeaderTest, SummaryClickOpensTheCardFromTheNextFrame) {
  frame(drawer());
  // A copy, because every frame drawn by the click clears the recorded rectangles.
  const ImRect area = items.rects.at("title:B");
  // Low in the title area: on the summary line of the closed card.
  click_at(ImVec2(area.Min.x + 20, area.Max.y - 3), drawer());
  EXPECT_FALSE(b_drawn_open);  // the click's own frame still drew the old state
  EXPECT_TRUE(card_is_open(open, RightTab::Graphics, "B"));
  move_away();
  // Also records where B's title sits now that A is closed and B is open; the click below aims
  // there.
  frame(drawer());
  EXPECT_TRUE(b_drawn_open);
  EXPECT_EQ(pill_clicks, 0);
  // Clicking the open card's title closes it; the tab then has no open card.
  click("title:B", drawer());
  EXPECT_EQ(open.count(RightTab::Graphics), 0u);
}

TEST_F(CardHeaderTest, NarrowAndWideColumns) {
  for (float w : {150.0f, 352.0f, 480.0f}) {
    SCOPED_TRACE(w);
    width = w;
    frame(drawer());
    frame(drawer());
    const ImRect title = items.rects.at("title:B");
    const ImRect control = items.rects.at("control:A");
    // The minimum holds at every width. At 150 the title no longer leaves 96 points free, so the
    // exact edges are checked from 352 up.
    EXPECT_GE(title.GetWidth(), 80.0f);
    if (w >= 352) {
      // Within the card (margins 10), 96 points stay right of the title area.
      const float card_right = w - ImGui::GetStyle().WindowPadding.x - 10;
      EXPECT_NEAR(card_right - title.Max.x, 96.0f, 0.5f);
      EXPECT_NEAR(control.Max.x, card_right, 0.5f);
    }
  }
}

}  // namespace
}  // namespace vesperine::test

namespace vesperine::test {
namespace {

TEST(PanelGlyphs, EverySymbolThePanelsWriteIsInTheFonts) {
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::SetCurrentContext(context);
  ui::setup_fonts(true);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  // Asking for the pixels makes ImGui build the atlas if it isn't built yet; glyphs can't be
  // looked up before that. The pixels themselves aren't used.
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  const char32_t symbols[] = {U'▾', U'▸', U'♪', U'■', U'▶', U'✕', U'↖', U'↗', U'↙', U'↘', U'·', U'…', U'×'};
  for (auto family : {ui::Family::Proportional, ui::Family::Semi, ui::Family::Bold}) {
    for (float size : {12.0f, 12.5f, 13.0f}) {
      ImFont* f = ui::font(family, size);
      for (char32_t c : symbols) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c));
        // The plain FindGlyph would hand back the fallback glyph for a missing symbol and hide the
        // gap; this lookup returns null.
        EXPECT_NE(f->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr);
      }
    }
  }
  ui::teardown_fonts();
  ImGui::DestroyContext(context);
}

}  // namespace
}  // namespace vesperine::test
