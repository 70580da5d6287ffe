// The presentation keys on a headless application, in the order the update handles them.
#include "app/keys.h"

#include <GLFW/glfw3.h>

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
  app->confirm_end = EndQuestion::EndLive;
  press({.escape = true});
  EXPECT_FALSE(app->confirm_end);
  EXPECT_TRUE(app->setup_open);
  press({.escape = true});
  EXPECT_FALSE(app->setup_open);
  app->saver->wait_until_idle();  // the file is written on the saving worker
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

// Keys held down over many frames, read the way the update reads them.
TEST_F(KeysTest, HeldKeysActOncePerPressExceptTheSteppingKeys) {
  ImGuiIO& io = ImGui::GetIO();
  io.KeyMap[ImGuiKey_Escape] = GLFW_KEY_ESCAPE;
  io.KeyMap[ImGuiKey_RightArrow] = GLFW_KEY_RIGHT;
  const auto hold = [&](int key, double seconds) {
    io.KeysDown[key] = true;
    for (double t = 0; t < seconds; t += io.DeltaTime) {
      begin_frame();
      if (!any_widget_focused()) handle_keys(*app, read_shortcut_keys());
      end_frame();
    }
    io.KeysDown[key] = false;
    begin_frame();
    end_frame();
  };
  app->setup_open = true;
  hold(GLFW_KEY_ESCAPE, 0.5);
  EXPECT_FALSE(app->setup_open);
  EXPECT_TRUE(screen_text());  // the repeat did not go on to clear the outputs

  for (const int key : {GLFW_KEY_B, GLFW_KEY_C}) {
    hold(key, 0.5);
  }
  EXPECT_TRUE(app->engine->snapshot().outputs[0].black);
  EXPECT_TRUE(app->engine->snapshot().outputs[0].clean);

  hold(GLFW_KEY_RIGHT, 0.4);  // one press, then the repeat after its delay steps on
  EXPECT_EQ(screen_text(), "three");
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
