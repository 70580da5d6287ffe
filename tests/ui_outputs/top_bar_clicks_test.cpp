// The top bar's buttons under a headless ImGui, frame by frame: a click whose label changes
// between the press and the release still counts, a double-click on a button that changes
// what it does acts once, and hover texts open below the bar.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "app/app.h"
#include "app/input_queue.h"
#include "app/imgui_fixture.h"
#include "stream/encoder.h"
#include "support/temp_dir.h"
#include "ui_kit/panel_widgets.h"
#include "ui_outputs/panels.h"
#include "ui_sound/top_bar_sound.h"

namespace vesperine::test {
namespace {

class TopBarClicksTest : public ImGuiFixture {
 protected:
  void SetUp() override {
    ImGuiFixture::SetUp();
    ui::install_item_recorder(&items);
    app = App::create_headless(LaunchOptions{}, (dir / "config").string());
    // Encoders that are not FFmpeg: they start and end by themselves at once.
    app->ffmpeg = FfmpegInfo{"true", "", {"libx264"}, false};
    app->settings.record_dir = (dir / "recordings").string();
    app->settings.destinations = {Destination{"custom", "Main", "rtmp://127.0.0.1:9/live", "key-one", true},
                                  Destination{"custom", "Second", "rtmp://127.0.0.1:9/live", "key-two", true}};
  }
  void TearDown() override {
    for (const auto& encoder : {app->stream, app->recording}) {
      if (!encoder) continue;
      encoder->stop(*app->engine->audio());
      EXPECT_TRUE(encoder->wait_finished(20.0));
    }
    app.reset();
    ui::install_item_recorder(nullptr);
    ImGuiFixture::TearDown();
  }

  // `input`: the mouse comes from there, as the window host feeds it.
  void frame(InputQueue* input = nullptr) {
    items.rects.clear();
    if (input) input->feed_frame(ImGui::GetIO(), false);
    ImGui::NewFrame();
    if (input) input->after_new_frame(ImGui::GetIO());
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1600, 62));
    ImGui::Begin("top", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    top_bar(*app, top_bar_sound);
    ImGui::End();
    ImGui::Render();
  }
  // Puts the pointer on the centre of the bar's button `id` (drawn in the last frame).
  void point_at(const std::string& id) {
    const auto it = items.rects.find("top_bar:" + id);
    ASSERT_NE(it, items.rects.end()) << "no button " << id;
    ImGui::GetIO().MousePos = it->second.GetCenter();
    frame();
  }
  void press() {
    ImGui::GetIO().MouseDown[0] = true;
    frame();
  }
  void release() {
    ImGui::GetIO().MouseDown[0] = false;
    frame();
  }
  void click() {
    press();
    release();
  }
  // Frames without a click, for longer than the double-click time.
  void pause_frames() {
    const float frames = ImGui::GetIO().MouseDoubleClickTime / ImGui::GetIO().DeltaTime;
    for (int i = 0; i < static_cast<int>(frames) + 10; ++i) frame();
  }
  // A fresh window and App for the next case of a table.
  void next_case(const void* c, const void* first) {
    if (c == first) return;
    TearDown();
    SetUp();
  }

  TempDir dir;
  ui::ItemRecorder items;
  std::unique_ptr<App> app;
};

TEST_F(TopBarClicksTest, AClickCountsWhenTheLabelChangesBetweenPressAndRelease) {
  struct Case {
    const char* name;
    std::function<void(App&)> before;          // the state the button is pressed in
    const char* button;                         // the button's id
    std::function<void(App&)> between;          // what changes its label while it is held
    std::function<bool(const App&)> clicked;    // the click's effect
  };
  const Case cases[] = {
      {"END BREAK counting down to Starting now",
       [](App& a) { a.engine->show_break(1.0f / 60.0f); }, "break",  // "END BREAK  00:01"
       [](App&) { std::this_thread::sleep_for(std::chrono::milliseconds(1100)); },
       [](const App& a) { return !a.engine->snapshot().brk.show.visible; }},
      {"GO LIVE (2) becoming GO LIVE", [](App&) {}, "stream",
       [](App& a) { a.settings.destinations[1].enabled = false; },
       [](const App& a) { return a.stream != nullptr; }},
      {"Show library becoming Hide library", [](App& a) { a.library_visible = false; }, "library",
       [](App& a) { a.library_visible = true; }, [](const App& a) { return !a.library_visible; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    next_case(&c, &cases[0]);
    c.before(*app);
    frame();
    point_at(c.button);
    press();
    c.between(*app);
    release();
    EXPECT_TRUE(c.clicked(*app));
  }
}

TEST_F(TopBarClicksTest, ADoubleClickOnAButtonThatChangesWhatItDoesActsOnce) {
  struct Case {
    const char* name;
    std::function<void(App&)> before;
    const char* button;
    std::function<bool(const App&)> after_first;  // the first click's effect, kept
  };
  const Case cases[] = {
      {"END BREAK", [](App& a) { a.engine->show_break(5.0f); }, "break",
       [](const App& a) { return !a.engine->snapshot().brk.show.visible; }},
      {"START BREAK", [](App&) {}, "break", [](const App& a) { return a.engine->snapshot().brk.show.visible; }},
      {"GO LIVE", [](App&) {}, "stream", [](const App& a) { return a.stream != nullptr && !a.confirm_end; }},
      {"RECORD", [](App&) {}, "record",
       [](const App& a) { return a.recording != nullptr && !a.recording->is_paused(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    next_case(&c, &cases[0]);
    c.before(*app);
    frame();
    point_at(c.button);
    click();
    click();
    EXPECT_TRUE(c.after_first(*app));
    // The button now under the pointer is the changed one: a later click does act on it.
    pause_frames();
    click();
    EXPECT_FALSE(c.after_first(*app));
  }
}

// Two clicks on START BREAK / END BREAK as the window system stamped them, fed frame by frame as
// the window host does: what counts as a double-click is the stamps, whatever the frames' times.
TEST_F(TopBarClicksTest, ADoubleClickIsJudgedByTheWindowSystemsTimesNotTheFrames) {
  struct Case {
    const char* name;
    double second_click_after_s;  // by the window system's stamps
    float frame_s;                // between frames
    bool break_shown;             // at the end
  };
  const Case cases[] = {
      {"a double-click in frames half a second apart", 0.08, 0.5f, true},
      {"two clicks a second apart, their frames quick", 1.0, 1.0f / 60.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    next_case(&c, &cases[0]);
    frame();
    point_at("break");
    InputQueue input;
    const ImVec2 at = ImGui::GetIO().MousePos;
    for (const double stamp : {100.0, 100.0 + c.second_click_after_s}) {
      input.push_move(at.x, at.y);
      input.push_button(ImGuiMouseButton_Left, true, stamp);
      input.push_button(ImGuiMouseButton_Left, false);
    }
    ImGui::GetIO().DeltaTime = c.frame_s;
    for (int guard = 0; guard < 20 && !input.empty(); ++guard) frame(&input);
    EXPECT_EQ(app->engine->snapshot().brk.show.visible, c.break_shown);
  }
}

// The hover text shown in the last frame, if any.
const ImGuiWindow* shown_hover_text() {
  for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
    if ((window->Flags & ImGuiWindowFlags_Tooltip) && window->Active) return window;
  }
  return nullptr;
}

TEST_F(TopBarClicksTest, HoverTextsOpenBelowTheBarAndStayOnTheWindow) {
  // Pointed at along the bar's middle line, every control that has a hover text (chips, sound
  // pills, buttons at both ends) shows it below the bar, where it covers none of the others.
  int shown = 0;
  for (float x = 5; x < 1600; x += 10) {
    ImGui::GetIO().MousePos = ImVec2(x, 31);
    frame();
    frame();
    const ImGuiWindow* text = shown_hover_text();
    if (!text) continue;
    ++shown;
    SCOPED_TRACE(x);
    EXPECT_GE(text->Pos.y, 62.0f);
    EXPECT_GE(text->Pos.x, 0.0f);
    EXPECT_LE(text->Pos.x + text->Size.x, 1600.0f);
  }
  EXPECT_GT(shown, 5);
}

}  // namespace
}  // namespace vesperine::test
