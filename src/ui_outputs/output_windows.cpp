/*
 * Keeps the two output windows in line with the modes stored in App.output_modes. On each call
 * output_windows takes the display list once and handles both outputs: a closed one loses its
 * native window, an open one has its mode checked, and its window is reopened if the key made from
 * output and mode has changed. The body then draws the picture and collects the operator's wishes
 * in an OutputWindowResult. These are applied after drawing, so a new mode reaches the window on
 * the next call. If no native window can be had, the same body is drawn inside the main window.
 */
#include "ui_outputs/output_windows.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "app/actions.h"
#include "app/app.h"
#include "app/fonts.h"
#include "app/gl_texture.h"
#include "app/keys.h"
#include "ui_outputs/panels.h"
#include "ui_outputs/still_picture.h"

namespace vesperine {

namespace {

constexpr float kEmbeddedWidth = 480.0f;
constexpr float kEmbeddedHeight = 270.0f;

std::string window_title(int output) { return fmt::format("Vesperine · {}", output_window_name(output)); }

const GlTexture* output_texture(const App& app, int output) {
  return output == 0 ? app.screen_texture.get() : app.stream_texture.get();
}

std::optional<WindowRect> main_window(const App& app) {
  if (!app.main_window_rect) return std::nullopt;
  const MonitorInfo& m = *app.main_window_rect;
  return WindowRect{static_cast<float>(m.x), static_cast<float>(m.y), static_cast<float>(m.width),
                    static_cast<float>(m.height)};
}

// A full-screen mode checked against the displays the window system really has; a fallback
// is stored in App.output_modes with its message.
OutputWindowMode usable_mode(App& app, int output, const std::vector<DisplayInfo>& displays) {
  // A reference into App.output_modes, so the assignment at the end stores the fallback. Once that
  // has turned the mode into a window, the next call returns at the check below and the toast is
  // not repeated.
  OutputWindowMode& mode = app.output_modes[static_cast<size_t>(output)];
  if (mode.kind != OutputWindowMode::Kind::Full) return mode;
  FullScreenTarget target;
  target.list_rect = display_rect(displays, mode.display);
  const std::vector<MonitorInfo> monitors = app.host->monitors();
  // A display number beyond the host's monitors leaves the rectangle empty. Position and size
  // become corners: x 1920 and width 1920 give max_x 3840.
  if (mode.display < monitors.size()) {
    const MonitorInfo& m = monitors[mode.display];
    target.monitor_rect = DesktopRect{static_cast<float>(m.x), static_cast<float>(m.y),
                                      static_cast<float>(m.x + m.width), static_cast<float>(m.y + m.height)};
  }
  target.main_window = main_window(app);
  const ModeDecision decision = check_full_screen(mode, target);
  if (decision.toast) push_toast(app, *decision.toast, decision.error);
  mode = decision.mode;
  return mode;
}

// The operator keys pressed in an output window of its own (its ImGui context is current).
// Escape in a full-screen window is the window's own: it leaves full screen and nothing else, and
// with the window's menu open it closes the menu.
ShortcutKeys operator_keys_of_output_window(const OutputWindowMode& mode) {
  // While a widget has the focus the keys are left to it, and no shortcut is reported.
  if (any_widget_focused()) return {};
  ShortcutKeys keys = read_shortcut_keys();
  if (keys.escape && ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) {
    // Level 0 closes the whole popup stack, an open submenu included. Escape is then taken out of
    // the keys so that handle_keys does not act on it as well.
    ImGui::ClosePopupToLevel(0, true);
    keys.escape = false;
  }
  if (mode.kind == OutputWindowMode::Kind::Full) keys.escape = false;
  return keys;
}

// Pointer and key are reset together. An empty key matches no real one, so the next open mode
// creates a window again.
void close_native(App& app, size_t output) {
  if (app.output_native[output]) app.host->close_window(app.output_native[output]);
  app.output_native[output] = nullptr;
  app.output_native_key[output].clear();
}

// The same body inside the main window, for when the window system refuses a new window.
void embedded_output_window(App& app, int output, const OutputWindowMode& mode, size_t wanted,
                            const std::vector<std::string>& names, OutputWindowResult& result) {
  const std::string title = window_title(output);
  bool open = true;
  ImGui::SetNextWindowSize(ImVec2(kEmbeddedWidth, kEmbeddedHeight), ImGuiCond_FirstUseEver);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  // The title is also the ImGui id, and it differs between the outputs, so both can be embedded at
  // once. ImGui::End must follow whatever Begin returns.
  const bool visible = ImGui::Begin(title.c_str(), &open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
  // Popped right after Begin, so the body's context menu keeps the normal padding.
  ImGui::PopStyleVar();
  if (visible) {
    output_window_body(output_texture(app, output), mode, wanted, output, names, BodyHost::MainWindow, result);
  }
  ImGui::End();
  if (!open) result.new_mode = OutputWindowMode::closed();
}

// The order matters: the closed case comes first, then the mode check, because the key must be
// built from the mode that will really be used.
void draw_output_window(App& app, int output, const std::vector<DisplayInfo>& displays,
                        const std::vector<std::string>& names) {
  const size_t slot = static_cast<size_t>(output);
  if (app.output_modes[slot].is_closed()) {
    close_native(app, slot);
    return;
  }
  const OutputWindowMode mode = usable_mode(app, output, displays);
  const std::string key = output_window_key(output, mode);
  if (key != app.output_native_key[slot]) {
    close_native(app, slot);
    const auto rect = mode.kind == OutputWindowMode::Kind::Full ? display_rect(displays, mode.display)
                                                                : std::optional<DesktopRect>();
    // Null when the window system refuses: the output is then shown inside the main window.
    app.output_native[slot] = app.host->open_window(output_window_spec(output, mode, rect));
    // Stored even when open_window returned null. A refused window is therefore not requested
    // again on every frame, but only after the mode changes or the output is closed and reopened.
    app.output_native_key[slot] = key;
  }
  const size_t wanted = wanted_projector_index(app.settings.projector_display);
  // Filled while drawing and applied at the end, so the mode and window in use do not change under
  // the body.
  OutputWindowResult result;
  if (ExtraWindow* window = app.output_native[slot]) {
    ShortcutKeys keys;
    app.host->draw_window(window, [&] {
      const ImGuiViewport* viewport = ImGui::GetMainViewport();
      ImGui::SetNextWindowPos(viewport->Pos);
      ImGui::SetNextWindowSize(viewport->Size);
      ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
      ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
      ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
      ImGui::Begin("output", nullptr,
                   ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                       ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoBackground);
      ImGui::PopStyleVar(3);  // the menu keeps the usual padding
      output_window_body(output_texture(app, output), mode, wanted, output, names, BodyHost::OwnWindow, result);
      ImGui::End();
      // Read inside the callback, where this window's ImGui context is current; they are acted on
      // after draw_window returns.
      keys = operator_keys_of_output_window(mode);
    });
    // Acted on as if pressed in the main window: a volunteer who clicked the projector window, or a
    // presenter clicker sending keys while it has the focus, still runs the service.
    handle_keys(app, keys);
    // Comes after the body, so a close request replaces a mode the body asked for in the same
    // frame.
    if (app.host->take_close_request(window)) result.new_mode = OutputWindowMode::closed();
  } else {
    embedded_output_window(app, output, mode, wanted, names, result);
  }
  // The action runs first. If it sets a mode and new_mode is set too, new_mode is the one that
  // stays.
  if (result.action) run_output_action(app, output, *result.action);
  if (result.new_mode) set_output_mode(app, output, *result.new_mode);
}

}  // namespace

// Contains both output and mode text, so a change from window to mini replaces the native window
// instead of altering it.
std::string output_window_key(int output, const OutputWindowMode& mode) {
  return fmt::format("vesperine-output-{}-{}", output, mode.debug_text());
}

ExtraWindowSpec output_window_spec(int output, const OutputWindowMode& mode,
                                   const std::optional<DesktopRect>& display) {
  ExtraWindowSpec spec;
  spec.title = window_title(output);
  switch (mode.kind) {
    // draw_output_window returns before asking for a closed window's spec; the case shares the
    // plain window's values. Both 960 × 540 and 400 × 225 are 16:9.
    case OutputWindowMode::Kind::Closed:
    case OutputWindowMode::Kind::Window:
      spec.width = 960;
      spec.height = 540;
      break;
    case OutputWindowMode::Kind::Mini:
      spec.width = 400;
      spec.height = 225;
      spec.floating = true;
      break;
    case OutputWindowMode::Kind::Full:
      spec.decorated = false;
      spec.resizable = false;
      spec.floating = true;
      if (display) {
        // Exactly the display: one point in, as some systems need, would show a line of the
        // church picture on the neighbouring display.
        spec.position = ImVec2(display->min_x, display->min_y);
        // A display from x 1920 to 3840 gives a width of 1920.
        spec.width = static_cast<int>(display->max_x - display->min_x);
        spec.height = static_cast<int>(display->max_y - display->min_y);
      } else {
        // Without a rectangle from the display list, the host is given the monitor number instead.
        spec.fullscreen_monitor = static_cast<int>(mode.display);
      }
      break;
  }
  return spec;
}

void output_window_context_menu(int output, const OutputWindowMode& mode, const std::vector<std::string>& names,
                                std::optional<OutputAction>& action) {
  ImGui::PushFont(ui::font(ui::Family::Heading, 15));
  ImGui::TextUnformatted(output_window_name(output));
  ImGui::PopFont();
  ImGui::Separator();
  output_window_menu(mode, names, action);
}

// Draws one output and reports through `result` without changing the app, so it works the same in
// a native window and inside the main window.
void output_window_body(const GlTexture* texture, const OutputWindowMode& mode, size_t wanted_display,
                        int output, const std::vector<std::string>& names, BodyHost host,
                        OutputWindowResult& result) {
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  // At least 1 each way, because ImGui does not accept an invisible button of size zero.
  const ImVec2 size(std::max(avail.x, 1.0f), std::max(avail.y, 1.0f));
  ImGui::InvisibleButton("picture", size, ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(min, ImVec2(min.x + size.x, min.y + size.y), IM_COL32(0, 0, 0, 255));
  if (texture && texture->valid()) {
    // A region of 960 × 600 holds a 960 × 540 picture; the black fill shows through as bars in the
    // remaining 60.
    const PictureBox box = letterbox(size.x, size.y);
    const ImVec2 a(min.x + box.x, min.y + box.y);
    list->AddImage(texture->imgui_id(), a, ImVec2(a.x + box.width, a.y + box.height));
  }
  const bool full = mode.kind == OutputWindowMode::Kind::Full;
  if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
    // Toggles between full screen and a window. Full screen goes to the display from the projector
    // setting, and set_output_mode may still turn it down.
    result.new_mode = full ? OutputWindowMode::window() : OutputWindowMode::full(wanted_display);
  }
  if (ImGui::BeginPopupContextItem("output_menu", ImGuiPopupFlags_MouseButtonRight)) {
    output_window_context_menu(output, mode, names, result.action);
    ImGui::EndPopup();
  }
  // A native window has its own key input. Inside the main window the keys are shared, so Escape
  // counts only while this window or a child has the focus.
  const bool keys_ours = host == BodyHost::OwnWindow || ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
  if (full && keys_ours &&
      ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
    result.new_mode = OutputWindowMode::window();
  }
}

void output_windows(App& app) {
  // Comes before the host check, so it also runs when there is no host.
  collect_still_pictures(app);
  if (!app.host) return;
  const std::vector<DisplayInfo> displays = app.displays->get();
  const std::vector<std::string> names = display_names(displays);
  for (int output = 0; output < 2; ++output) draw_output_window(app, output, displays, names);
}

}  // namespace vesperine
