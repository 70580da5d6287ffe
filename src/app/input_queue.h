// Key presses, typed characters and focus changes of one window, kept in the order the window
// system delivered them and handed to ImGui frame by frame. ImGui of this version only sees
// whether a key is down when a frame starts, so a press and release inside one frame (a quick
// tap, a presenter clicker) would never count; here every press gets a frame of its own and its
// release a later one. Characters typed after a press wait for the frame after it, because a
// text field reads a frame's characters before its keys (an Enter must not jump ahead of them).
// Threads: UI thread only (the window system's callbacks run there).
#pragma once

#include <deque>

#include <imgui.h>

namespace vesperine {

class InputQueue {
 public:
  // `down`: pressed (true) or released (false). Auto-repeats are not queued: ImGui repeats a
  // held key by itself, for the keys that want it.
  void push_key(int key, bool down);
  void push_char(unsigned int codepoint);
  void push_focus(bool focused);
  bool empty() const { return events_.empty(); }

  // Applies the next frame's share of the events to `io`; call before ImGui::NewFrame.
  void feed_frame(ImGuiIO& io);

 private:
  struct Event {
    enum class Kind { Key, Char, Focus } kind;
    int key = 0;             // Key
    bool down = false;       // Key: pressed; Focus: focused
    unsigned int codepoint = 0;  // Char
  };
  std::deque<Event> events_;
};

}  // namespace vesperine
