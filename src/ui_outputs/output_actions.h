// What the operator can do to one output from its right-click menus, and the menus themselves.
// UI thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/app_types.h"
#include "model/live_state.h"

namespace vesperine {

struct App;

struct OutputAction {
  enum class Kind : uint8_t {
    SetMode,          // give the output window `mode`
    ClearText,        // clear the output's slide
    ToggleClean,      // clean view on or off
    ToggleBlack,      // black on or off
    SavePicture,      // write the output's latest frame as a PNG file
    ToggleRecording,  // start or stop the recording
    GoLive,           // go live, or, while live, ask whether to end the stream
    FindDisplays,     // scan the connected displays again
  };
  Kind kind = Kind::ClearText;
  OutputWindowMode mode;  // SetMode only

  static OutputAction set_mode(OutputWindowMode mode) { return {Kind::SetMode, mode}; }
  static OutputAction of(Kind kind) { return {kind, {}}; }
  friend bool operator==(const OutputAction&, const OutputAction&) = default;
};

// "In-church screen" / "Live stream".
const char* output_window_name(int output);

// The output state a tile or menu of `output` shows: in same-picture mode the stream's shows
// the in-church screen's.
const OutputLive& shown_output(const LiveState& live, int output);

// Carries out one action for one output.
void run_output_action(App& app, int output, const OutputAction& action);

// Full screen on the main window's own display is refused (a window and the error toast);
// everything else is stored as asked.
void set_output_mode(App& app, int output, const OutputWindowMode& mode);

// The display holding the main window, from App.main_window_rect and App.displays.
std::optional<size_t> main_window_display(const App& app);

// ---- Menus (ImGui, inside an open popup) ----

// The mode entries shared by the monitor menu and the output window's own menu: the displays
// submenu, window, mini window and, while open, close.
void output_window_menu(const OutputWindowMode& mode, const std::vector<std::string>& names,
                        std::optional<OutputAction>& action);
// The displays submenu: one entry per display, then "Look for displays again".
void display_menu(const OutputWindowMode& mode, const std::vector<std::string>& names,
                  std::optional<OutputAction>& action);
// The monitor tile's right-click menu; runs the chosen action at once.
void output_menu(App& app, int output);

// A menu entry whose label may start with a symbol this ImGui cannot draw (drawn as an icon).
bool icon_menu_item(const char* label, bool selected = false, bool enabled = true);
bool icon_begin_menu(const char* label);

}  // namespace vesperine
