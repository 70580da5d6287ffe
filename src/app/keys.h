// The presentation keys and Escape, and screenshot mode. Steps of the per-frame update.
#pragma once

namespace vesperine {

struct App;

struct ShortcutKeys {
  bool next = false;
  bool back = false;
  bool black = false;
  bool clean = false;
  bool escape = false;
};

// This frame's presses from the current ImGui context: the stepping keys with their
// auto-repeat, Escape, B and C only when they go down.
ShortcutKeys read_shortcut_keys();
// True while a widget holds the keyboard (typing never changes the outputs).
bool any_widget_focused();
void handle_keys(App& app, const ShortcutKeys& keys);
void run_screenshot_mode(App& app);

}  // namespace vesperine
