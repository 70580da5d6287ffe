// The On-air graphics tab on a real App and engine, drawn headless.
#include "ui_graphics/graphics_tab.h"

#include <gtest/gtest.h>

#include "ui_graphics/picture_dialog.h"
#include "ui_kit/panel_fixture.h"

namespace vesperine::test {
namespace {

class GraphicsTabTest : public PanelFixture {
 protected:
  std::function<void()> tab() {
    return [this] { graphics_tab(*app); };
  }
  void open_card(const std::string& title) { app->open_cards[RightTab::Graphics] = title; }
};

TEST_F(GraphicsTabTest, UntouchedCardsSendNothing) {
  move_away();
  for (const char* title : {"Lower third", "Title", "Captions", "Ticker", "Logo & live badge"}) {
    SCOPED_TRACE(title);
    open_card(title);
    frame(tab());
    const uint64_t version = app->engine->version();
    frame(tab());
    frame(tab());
    EXPECT_EQ(app->engine->version(), version);
  }
}

// What the outputs report they left out shows on the open card of an item that is on, and goes
// when they show it again.
TEST_F(GraphicsTabTest, ACardSaysWhatTheOutputsCouldNotShow) {
  open_card("Lower third");
  frame(tab());
  click("control:Lower third", tab());
  ASSERT_TRUE(app->engine->snapshot().lower_third.show.visible);
  EXPECT_FALSE(has_item("not shown whole:Lower third"));
  app->engine->record_render(1.0f, 1.0, OutputsWaiting{WaitingTexts{}, WaitingTexts{.lower_third = true}});
  frame(tab());
  EXPECT_TRUE(has_item("not shown whole:Lower third"));
  app->engine->record_render(1.0f, 2.0, OutputsWaiting{});
  frame(tab());
  EXPECT_FALSE(has_item("not shown whole:Lower third"));
}

TEST_F(GraphicsTabTest, PillPutsTheItemOnAirWithoutTouchingTheCard) {
  open_card("Lower third");
  frame(tab());
  ASSERT_FALSE(app->engine->snapshot().lower_third.show.visible);
  click("control:Lower third", tab());
  EXPECT_TRUE(app->engine->snapshot().lower_third.show.visible);
  EXPECT_EQ(app->open_cards[RightTab::Graphics], "Lower third");
  // A hidden title's pill works with its card closed too.
  click("control:Title", tab());
  EXPECT_TRUE(app->engine->snapshot().title.show.visible);
  EXPECT_EQ(app->open_cards[RightTab::Graphics], "Lower third");
}

TEST_F(GraphicsTabTest, EnterSendsTheTrimmedLineAndKeepsTheFieldReady) {
  open_card("Captions");
  frame(tab());
  ASSERT_FALSE(app->engine->snapshot().caption.show.visible);
  click("caption_input", tab());
  type("  Amen  ", tab());
  press_enter(tab());
  LiveState live = app->engine->snapshot();
  EXPECT_EQ(live.caption.lines, (std::vector<std::string>{"Amen"}));
  EXPECT_TRUE(live.caption.show.visible);  // a new line shows hidden captions
  EXPECT_EQ(app->caption_input, "");

  // The field kept the focus: the next line needs no click.
  type("Next", tab());
  press_enter(tab());
  EXPECT_EQ(app->engine->snapshot().caption.lines, (std::vector<std::string>{"Amen", "Next"}));

  // Only spaces: nothing goes out and the text stays.
  type("   ", tab());
  press_enter(tab());
  EXPECT_EQ(app->engine->snapshot().caption.lines.size(), 2u);
  EXPECT_EQ(app->caption_input, "   ");
}

TEST_F(GraphicsTabTest, AHeldEnterLeavesTheFieldFocusedForTheNextLine) {
  open_card("Captions");
  frame(tab());
  click("caption_input", tab());
  type("First", tab());
  ImGuiIO& io = ImGui::GetIO();
  io.KeysDown[kEnterKey] = true;  // held long enough to repeat on the emptied field
  for (int i = 0; i < 40; ++i) frame(tab());
  io.KeysDown[kEnterKey] = false;
  frame(tab());
  EXPECT_EQ(app->engine->snapshot().caption.lines, (std::vector<std::string>{"First"}));
  EXPECT_TRUE(io.WantTextInput);  // letters still go to the field, not to the presentation keys
  type("Second", tab());
  EXPECT_EQ(app->caption_input, "Second");
}

TEST_F(GraphicsTabTest, TheChoosersAnswerBecomesTheLogo) {
  const auto answer = [this](DialogAnswer value) {
    auto [tx, rx] = unbounded_channel<DialogAnswer>();
    app->logo_picker_rx = std::move(rx);
    tx.send(std::move(value));
    poll_logo_picker(*app);
    EXPECT_FALSE(app->logo_picker_rx);  // the column is usable again
  };
  answer(std::optional<std::string>{});  // cancelled
  EXPECT_FALSE(app->engine->snapshot().logo.image);
  EXPECT_TRUE(app->toasts.empty());
  answer(std::optional<std::string>{"/pictures/logo.png"});
  EXPECT_EQ(app->engine->snapshot().logo.image, "/pictures/logo.png");
  answer(std::optional<std::string>{"/pictures/caf\xE9.png"});  // kept as it was, and said why
  EXPECT_EQ(app->engine->snapshot().logo.image, "/pictures/logo.png");
  ASSERT_EQ(app->toasts.size(), 1u);
  EXPECT_TRUE(app->toasts[0].error);
  answer(Error{"Couldn't open the file chooser."});
  EXPECT_EQ(app->toasts.size(), 2u);
}

}  // namespace
}  // namespace vesperine::test
