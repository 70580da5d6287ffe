// The output windows: one native window per output whose mode is not Closed, showing that
// output's latest frame letterboxed to 16:9, with its own right-click menu. A change of mode
// closes the native window and opens a new one with the new settings.
// UI thread only; each native window has its own ImGui context (see app/gui_host.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/app_types.h"
#include "app/gui_host.h"
#include "ui_outputs/display_choice.h"
#include "ui_outputs/output_actions.h"

namespace vesperine {

class GlTexture;

// "vesperine-output-{output}-{mode}": the native window is replaced when this changes.
std::string output_window_key(int output, const OutputWindowMode& mode);

// The native window's settings for a mode. Full screen with a known display rectangle covers
// exactly that rectangle (borderless, on top); without one it asks the window system for full
// screen on its monitor of that number.
ExtraWindowSpec output_window_spec(int output, const OutputWindowMode& mode,
                                   const std::optional<DesktopRect>& display);

// What the body of an output window reports back in one frame.
struct OutputWindowResult {
  std::optional<OutputWindowMode> new_mode;  // double-click, close button or Escape
  std::optional<OutputAction> action;        // from its right-click menu
};

// The window's content inside the current ImGui window: black, the letterboxed picture,
// double-click between full screen and a window, the right-click menu and Escape (in a native
// window of its own every key is the window's; inside the main window only while it has focus).
enum class BodyHost { OwnWindow, MainWindow };
void output_window_body(const GlTexture* texture, const OutputWindowMode& mode, size_t wanted_display,
                        int output, const std::vector<std::string>& names, BodyHost host,
                        OutputWindowResult& result);

// The right-click menu of an output window: its name, then the mode entries.
void output_window_context_menu(int output, const OutputWindowMode& mode, const std::vector<std::string>& names,
                                std::optional<OutputAction>& action);

}  // namespace vesperine
