#include "app/input_queue.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <vector>

namespace vesperine {

namespace {

bool key_in_range(const ImGuiIO& io, int key) { return key >= 0 && key < IM_ARRAYSIZE(io.KeysDown); }

// Modifier state follows the keys, as the GLFW backend does it.
void update_modifiers(ImGuiIO& io) {
  io.KeyCtrl = io.KeysDown[GLFW_KEY_LEFT_CONTROL] || io.KeysDown[GLFW_KEY_RIGHT_CONTROL];
  io.KeyShift = io.KeysDown[GLFW_KEY_LEFT_SHIFT] || io.KeysDown[GLFW_KEY_RIGHT_SHIFT];
  io.KeyAlt = io.KeysDown[GLFW_KEY_LEFT_ALT] || io.KeysDown[GLFW_KEY_RIGHT_ALT];
  io.KeySuper = io.KeysDown[GLFW_KEY_LEFT_SUPER] || io.KeysDown[GLFW_KEY_RIGHT_SUPER];
}

}  // namespace

void InputQueue::push_key(int key, bool down) { events_.push_back({Event::Kind::Key, key, down, 0}); }

void InputQueue::push_char(unsigned int codepoint) { events_.push_back({Event::Kind::Char, 0, false, codepoint}); }

void InputQueue::push_focus(bool focused) { events_.push_back({Event::Kind::Focus, 0, focused, 0}); }

void InputQueue::feed_frame(ImGuiIO& io) {
  std::vector<int> changed;  // keys that went down or up in this frame
  while (!events_.empty()) {
    const Event event = events_.front();
    if (event.kind == Event::Kind::Char) {
      io.AddInputCharacter(event.codepoint);
      events_.pop_front();
      continue;
    }
    if (event.kind == Event::Kind::Focus) {
      // Losing focus lets go of every key when the frame starts: keep it apart from key changes.
      if (!changed.empty()) return;
      io.AddFocusEvent(event.down);
      events_.pop_front();
      return;
    }
    if (!key_in_range(io, event.key)) {
      events_.pop_front();
      continue;
    }
    // A second change of the same key would cancel the first before ImGui saw it.
    if (std::find(changed.begin(), changed.end(), event.key) != changed.end()) return;
    io.KeysDown[event.key] = event.down;
    update_modifiers(io);
    changed.push_back(event.key);
    events_.pop_front();
    if (event.down) return;  // one press per frame; what follows it comes after it
  }
}

}  // namespace vesperine
