// Key presses, typed characters, focus changes and the mouse of one window, kept in the order the
// window system delivered them and handed to ImGui frame by frame. ImGui of this version only
// sees whether a key or button is down when a frame starts, so a press and release inside one
// frame (a quick tap, a presenter clicker, a click) would never count: a press gets a frame of
// its own and its release a later one. Nothing overtakes what came before it: a click waits for
// the keys typed before it, so typed text lands in the field it was typed in. Characters typed
// after a key press wait for the frame after it, because a text field reads a frame's characters
// before its keys (an Enter must not jump ahead of them). While a text field has the keyboard, a
// key that typed a character is left to the field as that character, so a fast typist's burst is
// taken in one frame. Escape while a text field has the keyboard only leaves the field, keeping
// what was typed: ImGui's own Escape would put back the text the field had before, and a
// volunteer who pressed Escape to close a window would lose today's stream key or verses.
// Threads: UI thread only (the window system's callbacks run there).
#pragma once

#include <array>
#include <deque>
#include <optional>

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
  // `time_s`: when the window system says a press happened, in seconds on its own clock.
  void push_button(int button, bool down, double time_s = 0);
  bool empty() const { return events_.empty(); }

  // Applies the next frame's share of the events to `io`. Call after the toolkit backend's own
  // new-frame step, whose mouse state this replaces, and before ImGui::NewFrame. `typing`: a text
  // field has the keyboard (text_field_has_keyboard).
  void feed_frame(ImGuiIO& io, bool typing);
  // Call after ImGui::NewFrame: counts a press fed in this frame as a double-click (or a third
  // click) by the window system's times of the presses, not by frame times, which under load can
  // part the two clicks of a double-click or bring two separate clicks together; and lets go of
  // the text field that an Escape left, as a click elsewhere would.
  void after_new_frame(ImGuiIO& io);
  // The window system's time of the last press of `button` fed to ImGui.
  std::optional<double> last_press_time(int button) const;

  InputQueue() = default;
  InputQueue(InputQueue&&) = default;
  ~InputQueue();

 private:
  struct Event {
    enum class Kind { Key, Char, Focus, Move, Leave, Button } kind;
    int key = 0;                 // Key; Button: the button
    bool down = false;           // Key, Button: pressed; Focus: focused
    bool typed = false;          // Key: the press typed a character
    unsigned int codepoint = 0;  // Char
    ImVec2 pos{};                // Move
    double time_s = 0;           // Button
  };
  // Takes this frame's events; the pointer's state is kept in the members below.
  void take_frame_events(ImGuiIO& io, bool typing);

  std::deque<Event> events_;
  bool leave_field_ = false;  // an Escape was pressed in a text field
  ImVec2 pointer_{-FLT_MAX, -FLT_MAX};  // where ImGui was last told the pointer is
  std::array<bool, 5> buttons_{};       // what ImGui was last told is down
  // The last press of each button.
  struct Press {
    std::optional<double> time_s;
    ImVec2 pos{};
    int count = 0;  // 1 a click, 2 a double-click, 3 a third click in a row, ...
    bool fed_this_frame = false;
  };
  std::array<Press, 5> presses_{};
  // A press at the pointer: one more click in a row when it follows the last press closely in
  // time and place, as ImGui counts them.
  void record_press(Press& press, double time_s, const ImGuiIO& io) const;
};

// The window system's time of the last press of `button` in the window whose ImGui context is
// current; none when no InputQueue feeds that context (or none was pressed yet).
std::optional<double> current_press_time(int button);

// Whether the current ImGui context's active item is a text field taking the typing.
bool text_field_has_keyboard();

}  // namespace vesperine
