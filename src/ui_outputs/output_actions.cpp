/*
 * Turns what the operator picks in an output's menus into changes of the app. The shared menu
 * functions draw entries and put a choice into an optional OutputAction, leaving the app
 * untouched. run_output_action then carries it out: output_menu calls it once its entries are
 * drawn, and the output windows call it after drawing theirs. Window modes go through
 * set_output_mode, which checks them against the display holding the main window before storing
 * them. The stored mode takes effect when the output windows are next drawn.
 */
#include "ui_outputs/output_actions.h"

#include <imgui.h>

#include <cmath>
#include <string>

#include "app/actions.h"
#include "app/app.h"
#include "app/fonts.h"
#include "app/theme.h"
#include "ui_kit/widgets.h"
#include "ui_outputs/display_choice.h"
#include "ui_outputs/panels.h"
#include "ui_outputs/still_picture.h"

namespace vesperine {

const char* output_window_name(int output) { return output == 0 ? "In-church screen" : "Live stream"; }

// The result is a reference into `live`, so the caller must keep the snapshot alive while using
// it.
const OutputLive& shown_output(const LiveState& live, int output) {
  return output == 1 && !live.mirror ? live.outputs[1] : live.outputs[0];
}

// Converts the host's integer rectangle for the plain-value overload. An unknown rectangle is
// passed on as empty, and that overload decides what it means.
std::optional<size_t> main_window_display(const App& app) {
  std::optional<WindowRect> rect;
  if (app.main_window_rect) {
    const MonitorInfo& m = *app.main_window_rect;
    rect = WindowRect{static_cast<float>(m.x), static_cast<float>(m.y), static_cast<float>(m.width),
                      static_cast<float>(m.height)};
  }
  return main_window_display(rect, app.displays->get());
}

void set_output_mode(App& app, int output, const OutputWindowMode& mode) {
  const ModeDecision decision = refuse_own_display(mode, main_window_display(app));
  if (decision.toast) push_toast(app, *decision.toast, decision.error);
  // Stores the decided mode, which differs from the requested one after a refusal. No window is
  // opened or closed here; output_windows does that from the stored mode.
  app.output_modes[static_cast<size_t>(output)] = decision.mode;
}

void run_output_action(App& app, int output, const OutputAction& action) {
  const OutputSel sel = output == 0 ? OutputSel::Screen : OutputSel::Stream;
  switch (action.kind) {
    case OutputAction::Kind::SetMode: set_output_mode(app, output, action.mode); break;
    case OutputAction::Kind::ClearText:
      app.engine->clear_output_slide(output, app.transition);
      // Keep this in step with the tile's "Clear text" button, which also resets app.deck.live.
      app.deck.live.reset();
      break;
    case OutputAction::Kind::ToggleClean: app.engine->toggle_clean(sel, app.click_target); break;
    case OutputAction::Kind::ToggleBlack: app.engine->toggle_black(sel, app.click_target); break;
    case OutputAction::Kind::SavePicture: save_still_picture(app, output); break;
    case OutputAction::Kind::ToggleRecording:
      if (app.recording) {
        stop_recording(app);
      } else {
        start_recording(app);
      }
      break;
    case OutputAction::Kind::GoLive:
      // Ending a live stream only raises the question; confirm_end_dialog picks it up from
      // confirm_end. Stopping a recording, above, asks nothing.
      if (app.stream) {
        app.confirm_end = EndQuestion::EndLive;
      } else {
        go_live(app);
      }
      break;
    case OutputAction::Kind::FindDisplays: spawn_display_scan(app); break;
  }
}

namespace {

// Leading spaces that leave room for a drawn icon in front of the label's text.
std::string with_icon_room(const ui::IconLabel& label, const char* id) {
  // The minimum of 1 avoids dividing by zero if the font gives a space no width. At font size 15
  // the icon needs 21, so spaces 4 wide give 5.25, rounded up to 6. The text after "##" is not
  // displayed and serves as the id.
  const float space = std::max(1.0f, ImGui::CalcTextSize(" ").x);
  const int count = static_cast<int>(std::ceil((ImGui::GetFontSize() + 6.0f) / space));
  return std::string(static_cast<size_t>(count), ' ') + std::string(label.text) + "##" + id;
}

struct IconSpot {
  ImDrawList* list;
  ImVec2 pos;
  float size;
  ImU32 color;
};

// Must be taken before the menu entry is drawn, since the entry moves the cursor. For an open
// submenu the draw list matters too: after BeginMenu the current window is the submenu, and the
// icon belongs to the parent.
IconSpot icon_spot() {
  return {ImGui::GetWindowDrawList(), ImGui::GetCursorScreenPos(), ImGui::GetFontSize(),
          ImGui::GetColorU32(ImGuiCol_Text)};
}

}  // namespace

bool icon_menu_item(const char* label, bool selected, bool enabled) {
  const ui::IconLabel split = ui::split_icon(label);
  if (split.icon == ui::Icon::None) return ImGui::MenuItem(label, nullptr, selected, enabled);
  const IconSpot spot = icon_spot();
  const bool chosen = ImGui::MenuItem(with_icon_room(split, label).c_str(), nullptr, selected, enabled);
  ui::draw_icon(spot.list, split.icon, spot.pos, spot.size, spot.color);
  return chosen;
}

bool icon_begin_menu(const char* label) {
  const ui::IconLabel split = ui::split_icon(label);
  if (split.icon == ui::Icon::None) return ImGui::BeginMenu(label);
  const IconSpot spot = icon_spot();
  const bool open = ImGui::BeginMenu(with_icon_room(split, label).c_str());
  ui::draw_icon(spot.list, split.icon, spot.pos, spot.size, spot.color);
  return open;
}

void display_menu(const OutputWindowMode& mode, const std::vector<std::string>& names,
                  std::optional<OutputAction>& action) {
  // The position in names is the display index stored in the mode, so the list must keep its
  // order. The pushed index also separates two displays with the same name.
  for (size_t i = 0; i < names.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    const bool selected = mode.kind == OutputWindowMode::Kind::Full && mode.display == i;
    if (ImGui::MenuItem(names[i].c_str(), nullptr, selected)) {
      action = OutputAction::set_mode(OutputWindowMode::full(i));
    }
    ImGui::PopID();
  }
  ImGui::Separator();
  // Outside the loop, so a new scan can be asked for even when the list is empty.
  if (ImGui::MenuItem("Look for displays again")) action = OutputAction::of(OutputAction::Kind::FindDisplays);
}

void output_window_menu(const OutputWindowMode& mode, const std::vector<std::string>& names,
                        std::optional<OutputAction>& action) {
  if (icon_begin_menu("\U0001F5A5  Show full screen on")) {
    display_menu(mode, names, action);
    ImGui::EndMenu();
  }
  if (icon_menu_item("\U0001F5D4  Open in a window", mode.kind == OutputWindowMode::Kind::Window)) {
    action = OutputAction::set_mode(OutputWindowMode::window());
  }
  if (ImGui::MenuItem("▣  Mini window (stays on top)", nullptr, mode.kind == OutputWindowMode::Kind::Mini)) {
    action = OutputAction::set_mode(OutputWindowMode::mini());
  }
  // Refers to the last item, so it must directly follow the mini window entry.
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("A small floating copy you can keep in a corner of your screen");
  // The entry is drawn only while the output is open, because the mode is tested first.
  if (!mode.is_closed() && ImGui::MenuItem("✕  Close output window")) {
    action = OutputAction::set_mode(OutputWindowMode::closed());
  }
}

void output_menu(App& app, int output) {
  const std::vector<std::string> names = display_names(app.displays->get());
  // A copy, as the stored mode may change when the action runs at the end.
  const OutputWindowMode mode = app.output_modes[static_cast<size_t>(output)];
  const LiveState live = app.engine->snapshot();
  const OutputLive& shown = shown_output(live, output);

  ImGui::PushFont(ui::font(ui::Family::Heading, 15));
  ImGui::TextUnformatted(output_window_name(output));
  ImGui::PopFont();
  ImGui::PushFont(ui::font(ui::Family::Proportional, 11.5f));
  ImGui::PushStyleColor(ImGuiCol_Text, ui::colors::muted);
  ImGui::TextUnformatted(output_mode_label(mode, names).c_str());
  ImGui::PopStyleColor();
  ImGui::PopFont();
  ImGui::Separator();

  std::optional<OutputAction> action;
  output_window_menu(mode, names, action);
  ImGui::Separator();
  if (ImGui::MenuItem("Clear text")) action = OutputAction::of(OutputAction::Kind::ClearText);
  if (ImGui::MenuItem(shown.clean ? "Show text & graphics" : "Clear view (hide text & graphics)")) {
    action = OutputAction::of(OutputAction::Kind::ToggleClean);
  }
  if (ImGui::MenuItem(shown.black ? "Unblack" : "Fade to black")) {
    action = OutputAction::of(OutputAction::Kind::ToggleBlack);
  }
  if (icon_menu_item("\U0001F4F7  Save a picture of this output")) {
    action = OutputAction::of(OutputAction::Kind::SavePicture);
  }
  // Recording and going live are offered in the stream's menu, not in the in-church screen's.
  if (output == 1) {
    ImGui::Separator();
    if (ImGui::MenuItem(app.recording ? "■  Stop recording" : "●  Start recording")) {
      action = OutputAction::of(OutputAction::Kind::ToggleRecording);
    }
    if (ImGui::MenuItem(app.stream ? "End live stream…" : "Go live")) {
      action = OutputAction::of(OutputAction::Kind::GoLive);
    }
  }
  if (live.mirror) {
    ImGui::Separator();
    ui::hint_label("Same picture mode: text and black apply to both outputs.");
  }
  // Runs after the last entry is drawn, so all entries in this frame show the state before the
  // change.
  if (action) run_output_action(app, output, *action);
}

}  // namespace vesperine
