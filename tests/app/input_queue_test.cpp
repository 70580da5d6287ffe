// Keys and characters that arrive faster than frames, fed to a headless ImGui frame by frame.
#include "app/input_queue.h"

#include <GLFW/glfw3.h>
#include <imgui_stdlib.h>

#include <string>
#include <vector>

#include "app/imgui_fixture.h"

namespace vesperine::test {
namespace {

class InputQueueTest : public ImGuiFixture {
 protected:
  void SetUp() override {
    ImGuiFixture::SetUp();
    ImGui::GetIO().KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;
  }
  // Runs frames until the queue is empty (and one more), counting the presses of `key`.
  int frames_until_drained(int key, const std::function<void()>& draw = [] {}) {
    int presses = 0;
    for (int guard = 0; guard < 1000; ++guard) {
      const bool last = queue.empty();
      queue.feed_frame(ImGui::GetIO());
      begin_frame();
      if (ImGui::IsKeyPressed(key, false)) ++presses;
      draw();
      end_frame();
      if (last) break;
    }
    return presses;
  }
  void tap(int key, int times) {
    for (int i = 0; i < times; ++i) {
      queue.push_key(key, true);
      queue.push_key(key, false);
    }
  }
  InputQueue queue;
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
    queue.feed_frame(ImGui::GetIO());
    begin_frame();
    if (ImGui::IsKeyPressed(GLFW_KEY_V, false) && ImGui::GetIO().KeyCtrl) ++seen;
    end_frame();
  }
  EXPECT_EQ(seen, 1);
  EXPECT_TRUE(ImGui::IsKeyDown(GLFW_KEY_LEFT_CONTROL));
  queue.push_key(GLFW_KEY_LEFT_CONTROL, false);
  queue.feed_frame(ImGui::GetIO());
  EXPECT_FALSE(ImGui::GetIO().KeyCtrl);
}

TEST_F(InputQueueTest, TypedLinesKeepTheirOrderAroundEnter) {
  std::string text;
  const auto field = [&] {
    ImGui::SetKeyboardFocusHere();
    ImGui::InputTextMultiline("##text", &text);
  };
  frames_until_drained(GLFW_KEY_ENTER, field);  // the field takes the keyboard
  // "ab", Enter, "cd" within one frame, as the window system delivers a fast typist.
  for (const char* part : {"ab", "\n", "cd"}) {
    if (part[0] == '\n') {
      tap(GLFW_KEY_ENTER, 1);
      continue;
    }
    for (const char* c = part; *c; ++c) {
      queue.push_key(GLFW_KEY_A + (*c - 'a'), true);
      queue.push_char(static_cast<unsigned char>(*c));
      queue.push_key(GLFW_KEY_A + (*c - 'a'), false);
    }
  }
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

}  // namespace
}  // namespace vesperine::test
