// Keys, characters and clicks that arrive faster than frames, fed to a headless ImGui frame by frame.
#include "app/input_queue.h"

#include <GLFW/glfw3.h>
#include <imgui_stdlib.h>

#include <string>
#include <vector>

#include "app/imgui_fixture.h"
#include "app/typed_keys.h"

namespace vesperine::test {
namespace {

class InputQueueTest : public ImGuiFixture {
 protected:
  void SetUp() override {
    ImGuiFixture::SetUp();
    ImGui::GetIO().KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;
    ImGui::GetIO().KeyMap[ImGuiKey_Escape] = GLFW_KEY_ESCAPE;
  }
  // Runs frames until the queue is empty (and one more), counting the presses of `key`.
  int frames_until_drained(int key, const std::function<void()>& draw = [] {}) {
    int presses = 0;
    for (int guard = 0; guard < 1000; ++guard) {
      const bool last = queue.empty();
      queue.feed_frame(ImGui::GetIO(), text_field_has_keyboard());
      begin_frame();
      queue.after_new_frame(ImGui::GetIO());
      if (ImGui::IsKeyPressed(key, false)) ++presses;
      draw();
      end_frame();
      if (last) break;
    }
    return presses;
  }
  // Frames, each drawing `draw`, until the queue is empty (at least one).
  int frames_to_drain(const std::function<void()>& draw) {
    int frames = 0;
    do {
      queue.feed_frame(ImGui::GetIO(), text_field_has_keyboard());
      begin_frame();
      queue.after_new_frame(ImGui::GetIO());
      draw();
      end_frame();
      ++frames;
    } while (!queue.empty() && frames < 1000);
    return frames;
  }
  void type(std::string_view text) { type_text(queue, text); }
  // A click a second after the last one: never part of a double-click.
  void click(ImVec2 at) {
    queue.push_move(at.x, at.y);
    queue.push_button(ImGuiMouseButton_Left, true, click_time_s += 1.0);
    queue.push_button(ImGuiMouseButton_Left, false);
  }
  // Inside the last item, near the right end of its first line: a click there puts the cursor
  // of a text field holding one line after its text.
  static ImVec2 end_of_item() {
    return ImVec2(ImGui::GetItemRectMax().x - 20, ImGui::GetItemRectMin().y + ImGui::GetFrameHeight() / 2);
  }
  void tap(int key, int times) { tap_key(queue, key, times); }
  InputQueue queue;
  double click_time_s = 0;
};

TEST_F(InputQueueTest, EveryTapBetweenTwoFramesCountsOnce) {
  struct Case {
    const char* name;
    std::function<void(InputQueue&)> events;
    int presses;
  };
  const Case cases[] = {
      {"ten quick taps", [this](InputQueue&) { tap(GLFW_KEY_RIGHT, 10); }, 10},
      {"a press still held", [](InputQueue& q) { q.push_key(GLFW_KEY_RIGHT, true); }, 1},
      {"taps of two keys interleaved",
       [](InputQueue& q) {
         q.push_key(GLFW_KEY_RIGHT, true);
         q.push_key(GLFW_KEY_LEFT, true);
         q.push_key(GLFW_KEY_RIGHT, false);
         q.push_key(GLFW_KEY_RIGHT, true);
         q.push_key(GLFW_KEY_LEFT, false);
         q.push_key(GLFW_KEY_RIGHT, false);
       },
       2},
      {"a release with no press", [](InputQueue& q) { q.push_key(GLFW_KEY_RIGHT, false); }, 0},
      {"a key code outside the table", [](InputQueue& q) { q.push_key(-1, true); q.push_key(4000, true); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.events(queue);
    EXPECT_EQ(frames_until_drained(GLFW_KEY_RIGHT), c.presses);
    ImGui::GetIO().KeysDown[GLFW_KEY_RIGHT] = false;
    frames_until_drained(GLFW_KEY_RIGHT);
  }
}

TEST_F(InputQueueTest, HeldKeyStaysDownAcrossFramesAndSetsItsModifier) {
  queue.push_key(GLFW_KEY_LEFT_CONTROL, true);
  queue.push_key(GLFW_KEY_V, true);
  int seen = 0;
  for (int frame = 0; frame < 30; ++frame) {
    queue.feed_frame(ImGui::GetIO(), text_field_has_keyboard());
    begin_frame();
    if (ImGui::IsKeyPressed(GLFW_KEY_V, false) && ImGui::GetIO().KeyCtrl) ++seen;
    end_frame();
  }
  EXPECT_EQ(seen, 1);
  EXPECT_TRUE(ImGui::IsKeyDown(GLFW_KEY_LEFT_CONTROL));
  queue.push_key(GLFW_KEY_LEFT_CONTROL, false);
  queue.feed_frame(ImGui::GetIO(), text_field_has_keyboard());
  EXPECT_FALSE(ImGui::GetIO().KeyCtrl);
}

TEST_F(InputQueueTest, TypedLinesKeepTheirOrderAroundEnter) {
  std::string text;
  const auto field = [&] {
    ImGui::SetKeyboardFocusHere();
    ImGui::InputTextMultiline("##text", &text);
  };
  frames_until_drained(GLFW_KEY_ENTER, field);  // the field takes the keyboard
  type("ab\ncd");  // within one frame, as the window system delivers a fast typist
  EXPECT_EQ(frames_until_drained(GLFW_KEY_ENTER, field), 1);
  EXPECT_EQ(text, "ab\ncd");
}

TEST_F(InputQueueTest, FocusLossTakesAFrameOfItsOwn) {
  queue.push_key(GLFW_KEY_RIGHT, true);
  queue.push_focus(false);  // the keys go up with the focus
  queue.push_focus(true);
  tap(GLFW_KEY_RIGHT, 1);
  EXPECT_EQ(frames_until_drained(GLFW_KEY_RIGHT), 2);
  EXPECT_FALSE(ImGui::IsKeyDown(GLFW_KEY_RIGHT));
}

// A fast typist, or a password manager typing for one, then a click on another field: every
// character lands, in one or two frames, in the field it was typed in. The field clicked may be
// drawn before the one typed in (above it): if the click were taken in the same frame as the
// characters, that field would take the keyboard, and the characters, before the typed-in one
// is drawn.
TEST_F(InputQueueTest, ABurstOfTypingLandsWholeInItsFieldBeforeAClickMovesOn) {
  std::string server, key;
  ImVec2 server_at, key_at;
  const auto fields = [&] {
    ImGui::SetNextItemWidth(600);  // wide enough that no text scrolls
    ImGui::InputText("##server", &server);
    server_at = end_of_item();
    ImGui::SetNextItemWidth(600);
    ImGui::InputText("##key", &key);
    key_at = end_of_item();
  };
  for (int i = 0; i < 2; ++i) frames_to_drain(fields);  // a new window shows from its second frame
  click(server_at);
  frames_to_drain(fields);
  ASSERT_TRUE(text_field_has_keyboard());

  const std::string address = "127.0.0.1.1935.live.abcdefghijklmnopqrstu";  // 40 characters
  type(address);
  EXPECT_LE(frames_to_drain(fields), 2);
  EXPECT_EQ(server, address);

  // Then on to the field below and back to the one above, each click right after a burst (at
  // the field's right end, which puts the cursor after its text).
  type("abc");
  click(key_at);
  type("key0123");
  click(server_at);
  type("xyz");
  frames_to_drain(fields);
  EXPECT_EQ(server, address + "abcxyz");
  EXPECT_EQ(key, "key0123");
}

// ImGui's own Escape puts back the text a field had when it was clicked. Escape in a field only
// leaves it, keeping what was typed, also when it comes in one burst with the typing; the next
// Escape is the program's (closing a window, clearing the slide).
TEST_F(InputQueueTest, EscapeInATextFieldLeavesItKeepingWhatWasTyped) {
  struct Case {
    const char* name;
    bool multiline;
    ImGuiInputTextFlags flags;
  };
  const Case cases[] = {
      {"a line", false, 0},
      {"a line that acts on Enter", false, ImGuiInputTextFlags_EnterReturnsTrue},
      {"a text box", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = "John 3:16";
    ImVec2 at;
    const auto field = [&] {
      if (c.multiline) {
        ImGui::InputTextMultiline("##text", &text, ImVec2(600, 100), c.flags);
      } else {
        ImGui::SetNextItemWidth(600);
        ImGui::InputText("##text", &text, c.flags);
      }
      at = end_of_item();
    };
    for (int i = 0; i < 2; ++i) frames_to_drain(field);
    click(at);
    frames_to_drain(field);
    ASSERT_TRUE(text_field_has_keyboard());

    type(" and more");
    tap(GLFW_KEY_ESCAPE, 1);
    EXPECT_EQ(frames_until_drained(GLFW_KEY_ESCAPE, field), 0) << "the program saw the Escape that left the field";
    EXPECT_EQ(text, "John 3:16 and more");
    EXPECT_FALSE(text_field_has_keyboard());

    tap(GLFW_KEY_ESCAPE, 1);
    EXPECT_EQ(frames_until_drained(GLFW_KEY_ESCAPE, field), 1);
    EXPECT_EQ(text, "John 3:16 and more");
  }
}

TEST_F(InputQueueTest, AClickShorterThanAFrameStillPressesAButton) {
  int clicks = 0;
  ImVec2 at;
  const auto button = [&] {
    if (ImGui::Button("press me")) ++clicks;
    at = ImVec2(ImGui::GetItemRectMin().x + 5, ImGui::GetItemRectMin().y + 5);
  };
  for (int i = 0; i < 2; ++i) frames_to_drain(button);  // a new window shows from its second frame
  click(at);
  click(at);
  frames_to_drain(button);
  EXPECT_EQ(clicks, 2);
}

// Double-clicks (an output window's switch to full screen) are counted by the window system's
// times of the presses: a loaded machine's slow frames neither part nor join them.
TEST_F(InputQueueTest, ClicksInARowAreCountedByTheirStampedTimes) {
  struct Case {
    const char* name;
    std::vector<double> presses;  // stamped times, at one place
    float frame_s;
    std::vector<int> counts;      // ImGui's click count at each press
  };
  const Case cases[] = {
      {"a double-click in frames half a second apart", {10.0, 10.08}, 0.5f, {1, 2}},
      {"three quick clicks", {20.0, 20.1, 20.2}, 0.5f, {1, 2, 3}},
      {"clicks a second apart in quick frames", {30.0, 31.0}, 1.0f / 60.0f, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImGui::GetIO().DeltaTime = c.frame_s;
    for (const double stamp : c.presses) {
      queue.push_move(50, 50);
      queue.push_button(ImGuiMouseButton_Left, true, stamp);
      queue.push_button(ImGuiMouseButton_Left, false);
    }
    std::vector<int> counts;
    while (!queue.empty()) {
      queue.feed_frame(ImGui::GetIO(), false);
      begin_frame();
      queue.after_new_frame(ImGui::GetIO());
      if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) counts.push_back(ImGui::GetMouseClickedCount(ImGuiMouseButton_Left));
      if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
        EXPECT_EQ(counts.back(), 2);
      }
      end_frame();
    }
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(queue.last_press_time(ImGuiMouseButton_Left), c.presses.back());
  }
}

}  // namespace
}  // namespace vesperine::test
