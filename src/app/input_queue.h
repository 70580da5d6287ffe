// Key presses, typed characters, focus changes and the mouse of one window, kept in the order the
// window system delivered them and handed to ImGui frame by frame. ImGui of this version only
// sees whether a key or button is down when a frame starts, so a press and release inside one
// frame (a quick tap, a presenter clicker, a click) would never count: a press gets a frame of
// its own and its release a later one. Nothing overtakes what came before it: a click waits for
// the keys typed before it, so typed text lands in the field it was typed in. Characters typed
// after a key press wait for the frame after it, because a text field reads a frame's characters
// before its keys (an Enter must not jump ahead of them). While a text field has the keyboard, a
// key that typed a character is left to the field as that character, so a fast typist's burst is
// taken in one frame.
// Threads: UI thread only (the window system's callbacks run there).
#pragma once

#include <array>
#include <deque>

#include <imgui.h>

namespace vesperine {

class InputQueue {
 public:
  // `down`: pressed (true) or released (false). Auto-repeats are not queued: ImGui repeats a
  // held key by itself, for the keys that want it.
  void push_key(int key, bool down);
  // A character typed by the key pressed just before it, if any.
  void push_char(unsigned int codepoint);
  void push_focus(bool focused);
  // The pointer, in the window's coordinates; `leave`: it left the window.
  void push_move(float x, float y);
  void push_leave();
  void push_button(int button, bool down);
  bool empty() const { return events_.empty(); }

  // Applies the next frame's share of the events to `io`. Call after the toolkit backend's own
  // new-frame step, whose mouse state this replaces, and before ImGui::NewFrame. `typing`: a text
  // field has the keyboard (text_field_has_keyboard).
  void feed_frame(ImGuiIO& io, bool typing);

 private:
  struct Event {
    enum class Kind { Key, Char, Focus, Move, Leave, Button } kind;
    int key = 0;                 // Key; Button: the button
    bool down = false;           // Key, Button: pressed; Focus: focused
    bool typed = false;          // Key: the press typed a character
    unsigned int codepoint = 0;  // Char
    ImVec2 pos{};                // Move
  };
  // Takes this frame's events; the pointer's state is kept in the members below.
  void take_frame_events(ImGuiIO& io, bool typing);

  std::deque<Event> events_;
  ImVec2 pointer_{-FLT_MAX, -FLT_MAX};  // where ImGui was last told the pointer is
  std::array<bool, 5> buttons_{};       // what ImGui was last told is down
};

// Whether the current ImGui context's active item is a text field taking the typing.
bool text_field_has_keyboard();

}  // namespace vesperine
