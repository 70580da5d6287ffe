#include "app/input_queue.h"

#include <GLFW/glfw3.h>
#include <imgui_internal.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace vesperine {

namespace {

bool key_in_range(const ImGuiIO& io, int key) { return key >= 0 && key < IM_ARRAYSIZE(io.KeysDown); }

bool is_modifier(int key) {
  switch (key) {
    case GLFW_KEY_LEFT_CONTROL: case GLFW_KEY_RIGHT_CONTROL:
    case GLFW_KEY_LEFT_SHIFT: case GLFW_KEY_RIGHT_SHIFT:
    case GLFW_KEY_LEFT_ALT: case GLFW_KEY_RIGHT_ALT:
    case GLFW_KEY_LEFT_SUPER: case GLFW_KEY_RIGHT_SUPER:
      return true;
    default:
      return false;
  }
}

// Modifier state follows the keys, as the GLFW backend does it.
void update_modifiers(ImGuiIO& io) {
  io.KeyCtrl = io.KeysDown[GLFW_KEY_LEFT_CONTROL] || io.KeysDown[GLFW_KEY_RIGHT_CONTROL];
  io.KeyShift = io.KeysDown[GLFW_KEY_LEFT_SHIFT] || io.KeysDown[GLFW_KEY_RIGHT_SHIFT];
  io.KeyAlt = io.KeysDown[GLFW_KEY_LEFT_ALT] || io.KeysDown[GLFW_KEY_RIGHT_ALT];
  io.KeySuper = io.KeysDown[GLFW_KEY_LEFT_SUPER] || io.KeysDown[GLFW_KEY_RIGHT_SUPER];
}

// Which queue feeds each ImGui context, for the widgets that ask when a click happened.
// UI thread only.
std::map<const ImGuiContext*, const InputQueue*>& feeding() {
  static std::map<const ImGuiContext*, const InputQueue*> queues;
  return queues;
}

}  // namespace

void InputQueue::push_key(int key, bool down) { events_.push_back({.kind = Event::Kind::Key, .key = key, .down = down}); }

void InputQueue::push_char(unsigned int codepoint) {
  // The window system delivers a key's characters right after its press.
  if (!events_.empty() && events_.back().kind == Event::Kind::Key && events_.back().down) events_.back().typed = true;
  events_.push_back({.kind = Event::Kind::Char, .codepoint = codepoint});
}

void InputQueue::push_focus(bool focused) { events_.push_back({.kind = Event::Kind::Focus, .down = focused}); }

void InputQueue::push_move(float x, float y) { events_.push_back({.kind = Event::Kind::Move, .pos = ImVec2(x, y)}); }

void InputQueue::push_leave() { events_.push_back({.kind = Event::Kind::Leave}); }

void InputQueue::push_button(int button, bool down, double time_s) {
  events_.push_back({.kind = Event::Kind::Button, .key = button, .down = down, .time_s = time_s});
}

void InputQueue::feed_frame(ImGuiIO& io, bool typing) {
  feeding()[ImGui::GetCurrentContext()] = this;
  take_frame_events(io, typing);
  io.MousePos = pointer_;
  for (size_t b = 0; b < buttons_.size(); ++b) io.MouseDown[b] = buttons_[b];
}

void InputQueue::record_press(Press& press, double time_s, const ImGuiIO& io) const {
  const float dx = pointer_.x - press.pos.x, dy = pointer_.y - press.pos.y;
  const bool repeats = press.time_s && time_s >= *press.time_s && time_s - *press.time_s < io.MouseDoubleClickTime &&
                       dx * dx + dy * dy < io.MouseDoubleClickMaxDist * io.MouseDoubleClickMaxDist;
  press.count = repeats ? press.count + 1 : 1;
  press.time_s = time_s;
  press.pos = pointer_;
  press.fed_this_frame = true;
}

void InputQueue::after_new_frame(ImGuiIO& io) {
  if (std::exchange(leave_field_, false) && text_field_has_keyboard()) ImGui::ClearActiveID();
  for (size_t b = 0; b < presses_.size(); ++b) {
    Press& press = presses_[b];
    if (!press.fed_this_frame) continue;
    press.fed_this_frame = false;
    io.MouseClickedCount[b] = io.MouseClickedLastCount[b] = static_cast<ImU16>(press.count);
    io.MouseDoubleClicked[b] = press.count == 2;
  }
}

std::optional<double> InputQueue::last_press_time(int button) const {
  if (button < 0 || button >= static_cast<int>(presses_.size())) return std::nullopt;
  return presses_[static_cast<size_t>(button)].time_s;
}

InputQueue::~InputQueue() {
  std::erase_if(feeding(), [this](const auto& entry) { return entry.second == this; });
}

std::optional<double> current_press_time(int button) {
  const auto found = feeding().find(ImGui::GetCurrentContext());
  return found == feeding().end() ? std::nullopt : found->second->last_press_time(button);
}

void InputQueue::take_frame_events(ImGuiIO& io, bool typing) {
  std::vector<int> changed;  // keys that went down or up in this frame
  bool taken = false;        // anything but pointer moves
  while (!events_.empty()) {
    const Event event = events_.front();
    switch (event.kind) {
      case Event::Kind::Char:
        io.AddInputCharacter(event.codepoint);
        taken = true;
        break;
      case Event::Kind::Focus:
        // Losing focus lets go of every key when the frame starts: keep it apart from key changes.
        if (!changed.empty()) return;
        io.AddFocusEvent(event.down);
        events_.pop_front();
        return;
      case Event::Kind::Move:
      case Event::Kind::Leave:
        if (event.kind == Event::Kind::Move) {
          pointer_ = event.pos;
        } else if (std::none_of(buttons_.begin(), buttons_.end(), [](bool down) { return down; })) {
          pointer_ = ImVec2(-FLT_MAX, -FLT_MAX);  // a held button keeps reporting it (a drag)
        }
        break;
      case Event::Kind::Button:
        if (event.key < 0 || event.key >= static_cast<int>(buttons_.size())) break;
        // A press starts a frame of its own: keys typed before it go to the field they were
        // typed in, not the one it activates. A press or release ends its frame: a release is
        // judged where the pointer was when it happened, and a key pressed after it finds no
        // button still held (the operator keys wait while one is).
        if (event.down && taken) return;
        buttons_[static_cast<size_t>(event.key)] = event.down;
        if (event.down) record_press(presses_[static_cast<size_t>(event.key)], event.time_s, io);
        events_.pop_front();
        return;
      case Event::Kind::Key: {
        if (!key_in_range(io, event.key)) break;
        // Shift, Control and the like only matter while another key goes down: they never take
        // a frame of their own.
        if (is_modifier(event.key)) {
          io.KeysDown[event.key] = event.down;
          update_modifiers(io);
          break;
        }
        // The field takes the character; the key itself means nothing to it (and the operator
        // keys do nothing while a field has the keyboard).
        if (typing && event.typed) break;
        // Escape leaves the field in a frame of its own, after the field has taken the characters
        // typed before it; ImGui never sees the key, so it cannot put the old text back.
        if (typing && event.down && event.key == GLFW_KEY_ESCAPE) {
          if (taken) return;
          leave_field_ = true;
          events_.pop_front();
          return;
        }
        if (!event.down && !io.KeysDown[event.key]) break;  // nothing to let go of
        // A second change of the same key would cancel the first before ImGui saw it.
        if (std::find(changed.begin(), changed.end(), event.key) != changed.end()) return;
        io.KeysDown[event.key] = event.down;
        changed.push_back(event.key);
        taken = true;
        if (event.down) {
          events_.pop_front();
          return;  // one press per frame; what follows it comes after it
        }
        break;
      }
    }
    events_.pop_front();
  }
}

bool text_field_has_keyboard() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  return g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
}

}  // namespace vesperine
