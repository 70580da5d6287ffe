// The presentation keys on a headless application, in the order the update handles them.
#include "app/keys.h"

#include "app/actions.h"
#include "app/app.h"
#include "app/imgui_fixture.h"
#include "support/temp_dir.h"

namespace vesperine::test {
namespace {

class KeysTest : public ImGuiFixture {
 protected:
  void SetUp() override {
    ImGuiFixture::SetUp();
    app = App::create_headless(LaunchOptions{}, (dir / "config").string());
    app->deck.slides.clear();
    for (const char* text : {"one", "two", "three"}) {
      Slide slide;
      slide.kind = SlideKind::Lyrics;
      slide.text = text;
      app->deck.slides.push_back(slide);
    }
    app->deck.live.reset();
    app->deck.selected.reset();
  }
  void press(ShortcutKeys keys) {
    begin_frame();
    handle_keys(*app, keys);
    end_frame();
  }
  std::optional<std::string> screen_text() {
    const auto slide = app->engine->snapshot().outputs[0].slide;
    return slide ? std::optional<std::string>(slide->text) : std::nullopt;
  }
  TempDir dir;
  std::unique_ptr<App> app;
};

TEST_F(KeysTest, EscapeClosesOneDialogAtATimeBeforeTouchingTheOutputs) {
  app->setup_open = true;
  app->confirm_end = true;
  press({.escape = true});
  EXPECT_FALSE(app->confirm_end);
  EXPECT_TRUE(app->setup_open);
  press({.escape = true});
  EXPECT_FALSE(app->setup_open);
  EXPECT_TRUE(std::filesystem::exists(dir / "config/vesperine.json"));  // closing setup saves
  EXPECT_TRUE(screen_text());  // the welcome slide is still up
  press({.escape = true});
  EXPECT_FALSE(screen_text());  // nothing open: Escape clears the slide text
}

TEST_F(KeysTest, SlideKeysStepWithSetupOpenButNotWithTheEditorOpen) {
  app->setup_open = true;
  press({.next = true});
  EXPECT_EQ(screen_text(), "one");
  press({.next = true});
  EXPECT_EQ(screen_text(), "two");
  app->editor.mode = SlideEditorMode::NewItem;
  press({.next = true});
  EXPECT_EQ(screen_text(), "two");
  app->editor.mode = SlideEditorMode::NotOpen;
  press({.back = true});
  EXPECT_EQ(screen_text(), "one");
}

TEST_F(KeysTest, BlackAndCleanFollowTheClickTarget) {
  app->engine->mirror_off();
  app->click_target = ClickTarget::StreamOnly;
  press({.black = true, .clean = true});
  const LiveState live = app->engine->snapshot();
  EXPECT_FALSE(live.outputs[0].black);
  EXPECT_TRUE(live.outputs[1].black);
  EXPECT_TRUE(live.outputs[1].clean);
}

TEST_F(KeysTest, EscapeWithAMenuOpenOnlyClosesTheMenu) {
  begin_frame();
  ImGui::OpenPopup("menu");
  ImGui::BeginPopup("menu");
  ImGui::EndPopup();
  end_frame();
  begin_frame();
  ASSERT_TRUE(ImGui::BeginPopup("menu"));
  ImGui::EndPopup();
  handle_keys(*app, {.escape = true});
  EXPECT_FALSE(ImGui::IsPopupOpen("menu"));
  end_frame();
  EXPECT_TRUE(screen_text());  // the church screen keeps its slide
}

}  // namespace
}  // namespace vesperine::test
