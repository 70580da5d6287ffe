// Escape after typing, in the program's panels fed key by key as the window host feeds them:
// the first Escape only leaves the field, keeping the text; the second does what Escape does
// (closes the window, clears the slide), with the new text.
#include <GLFW/glfw3.h>
#include <nlohmann/json.hpp>

#include <string>

#include "app/actions.h"
#include "app/keys.h"
#include "app/main_panels.h"
#include "app/typed_keys.h"
#include "model/library.h"
#include "support/temp_dir.h"
#include "ui_kit/click_fixture.h"

namespace vesperine::test {
namespace {

class EscapeKeepsTyping : public ClickFixture {
 protected:
  void SetUp() override {
    ClickFixture::SetUp();
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Escape] = GLFW_KEY_ESCAPE;
    io.KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;
    io.KeyMap[ImGuiKey_A] = GLFW_KEY_A;
    frame();
    frame();  // new windows show from their second frame
  }
  // One frame of the program's main window: the input as the window host feeds it, the
  // update's key step, the panels. (This and click_at replace the ClickFixture's own, which set
  // the mouse directly.)
  void frame() {
    log.items.clear();
    queue.feed_frame(ImGui::GetIO(), text_field_has_keyboard());
    ImGui::NewFrame();
    queue.after_new_frame(ImGui::GetIO());
    if (!any_widget_focused()) handle_keys(*app, read_shortcut_keys());
    draw_main_window_panels(*app);
    ImGui::Render();
  }
  // Frames until every queued event was taken, and one more.
  void settle() {
    for (int i = 0; i < 1000 && !queue.empty(); ++i) frame();
    frame();
  }
  // A point `dx`, `dy` from the top left corner of the last item drawn with `label`; the test
  // fails without one.
  ImVec2 last_item(const std::string& label, float dx = 10, float dy = 10) {
    for (auto it = log.items.rbegin(); it != log.items.rend(); ++it) {
      if (it->label == label) return ImVec2(it->min.x + dx, it->min.y + dy);
    }
    ADD_FAILURE() << "no " << label;
    return ImVec2(-1, -1);
  }
  void click_at(ImVec2 at) {
    queue.push_move(at.x, at.y);
    queue.push_button(ImGuiMouseButton_Left, true, click_time_s += 1.0);
    queue.push_button(ImGuiMouseButton_Left, false);
    settle();
  }
  // Clicks into the field at `at`, selects all of its text and types `text` over it.
  void type_over(ImVec2 at, const std::string& text) {
    click_at(at);
    ASSERT_TRUE(text_field_has_keyboard());
    queue_typing_over(text);
    settle();
  }
  // Ctrl+A and `text` as a typist sends them, into the queue only.
  void queue_typing_over(const std::string& text) {
    queue.push_key(GLFW_KEY_LEFT_CONTROL, true);
    tap_key(queue, GLFW_KEY_A);
    queue.push_key(GLFW_KEY_LEFT_CONTROL, false);
    type_text(queue, text);
  }
  // Stream setup open on one destination with last week's key; the point of its key field.
  ImVec2 open_setup_with_last_weeks_key() {
    app->settings.destinations = {Destination{"custom", "Church", "rtmp://127.0.0.1/live", "last-weeks-key", true}};
    app->setup_open = true;
    settle();
    return last_item("Show", -30);  // the field left of the key's Show
  }
  std::string saved_key() {
    app->saver->wait_until_idle();
    const auto saved = nlohmann::json::parse(read_file(dir / "config/vesperine.json"), nullptr, false);
    if (saved.is_discarded()) return "(nothing saved)";
    return saved["settings"]["destinations"][0]["key"];
  }
  void escape() {
    tap_key(queue, GLFW_KEY_ESCAPE);
    settle();
  }

  InputQueue queue;
  double click_time_s = 0;
};

TEST_F(EscapeKeepsTyping, TheSlideEditorKeepsFourTypedVerses) {
  app->editor = SlideEditor{SlideEditorMode::NewItem, 0, Song{"Be Thou My Vision", "", "Verse one\n\nChorus", SlideKind::Lyrics}};
  settle();
  const std::string verses = "Be Thou my vision\n\nBe Thou my wisdom\n\nRiches I heed not\n\nHigh King of heaven";
  type_over(last_item("Save", 40, -40), verses);  // low in the text box, under its text
  ASSERT_EQ(app->editor.item.lyrics, verses);

  escape();
  EXPECT_FALSE(text_field_has_keyboard());
  EXPECT_EQ(app->editor.item.lyrics, verses);
  EXPECT_EQ(song_to_slides(app->editor.item).size(), 4u);
  escape();  // the slide keys do nothing while the editor is open
  EXPECT_EQ(app->editor.mode, SlideEditorMode::NewItem);
  EXPECT_EQ(app->editor.item.lyrics, verses);

  click_at(last_item("Save"));
  ASSERT_FALSE(app->library.songs.empty());
  EXPECT_EQ(app->library.songs.back().lyrics, verses);
  EXPECT_EQ(app->deck.slides.size(), 4u);
}

TEST_F(EscapeKeepsTyping, AStreamKeyTypedThenEscapeEscapeIsTheKeySaved) {
  type_over(open_setup_with_last_weeks_key(), "todays-key");

  escape();
  EXPECT_TRUE(app->setup_open) << "the Escape that left the field closed the window";
  EXPECT_EQ(app->settings.destinations[0].key, "todays-key");
  escape();
  EXPECT_FALSE(app->setup_open);
  EXPECT_EQ(saved_key(), "todays-key");
}

// A quick double Escape, or a machine too busy to draw between the keys: the typing and both
// Escapes wait in the queue together. Still the first only leaves the field and the second
// closes the window.
TEST_F(EscapeKeepsTyping, AStreamKeyTypedWithEscapeEscapeInOneBurstIsTheKeySaved) {
  click_at(open_setup_with_last_weeks_key());
  ASSERT_TRUE(text_field_has_keyboard());
  queue_typing_over("todays-key");
  tap_key(queue, GLFW_KEY_ESCAPE, 2);
  settle();

  EXPECT_FALSE(app->setup_open) << "the second Escape did not close the window";
  EXPECT_EQ(app->settings.destinations[0].key, "todays-key");
  EXPECT_EQ(saved_key(), "todays-key");
}

TEST_F(EscapeKeepsTyping, APassageTypedOverAnotherThenEscapeIsTheOneShown) {
  ASSERT_EQ(app->reference_text, "John 3:16");
  click_at(last_item("Show"));
  ASSERT_EQ(app->deck.title, "John 3 · WEB");
  ASSERT_TRUE(app->deck.live);

  type_over(last_item("Show", -30), "Psalm 23:1");  // the reference field, left of Show
  escape();
  EXPECT_EQ(app->reference_text, "Psalm 23:1");
  EXPECT_TRUE(app->deck.live) << "the Escape that left the field cleared the slide";
  escape();
  EXPECT_FALSE(app->deck.live);

  click_at(last_item("Show"));
  EXPECT_EQ(app->deck.title, "Psalms 23 · WEB");
  ASSERT_TRUE(app->deck.live);
  EXPECT_EQ(app->deck.slides[*app->deck.live].label, "Verse 1");
}

}  // namespace
}  // namespace vesperine::test
