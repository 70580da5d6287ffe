// The body of the "Choose what to capture" window: whole screens and single windows as cards,
// filtered by a search of their labels. The caller acts on the pick after the window.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <cfloat>
#include <string>

#include "app/fonts.h"
#include "app/theme.h"
#include "ui_kit/panel_widgets.h"
#include "ui_kit/widgets.h"
#include "ui_sources/sources_panel.h"
#include "ui_sources/sources_rules.h"
#include "util/text.h"

namespace vesperine {

namespace {

constexpr float kLabelSize = 13.5f;
constexpr float kDetailSize = 11.5f;

// One target as a card; true when clicked with the primary button.
bool target_card(const CaptureTarget& target) {
  {
    // The box lives in an inner block so that it closes before the name is recorded and the hover
    // is tested. Both then concern the card as a whole and not its last label.
    ui::Box box(ui::BoxStyle{ui::colors::faint, ui::colors::line, 10.0f, ImVec2(10, 6)});
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ui::draw_icon(ImGui::GetWindowDrawList(), target.is_window ? ui::Icon::Window : ui::Icon::Screen,
                  ImVec2(at.x, at.y + 2), kLabelSize, ui::colors::light);
    ImGui::Dummy(ImVec2(kLabelSize, kLabelSize));
    ImGui::SameLine();
    ui::text_label(ui::Family::Proportional, kLabelSize, ui::colors::light, target.label);
    ui::wrapped_label(ui::Family::Proportional, kDetailSize, ui::colors::muted, target.detail);
  }
  ui::record_item("target:", target.label);
  const bool hovered = ImGui::IsItemHovered();
  ui::hand_cursor_on_hover();
  // The card is made of labels, not a button, so the click is tested by hand. It counts when the
  // button goes down, not on release.
  return hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
}

// Draws the targets of one kind that pass the search. `picked` is written only on a click, so an
// earlier pick stays otherwise.
void target_section(const std::vector<CaptureTarget>& targets, bool windows, const std::string& search_lower,
                    std::optional<CaptureTarget>& picked) {
  ImGui::PushID(windows ? "windows" : "screens");
  ui::vspace(4.0f);
  ui::section_label(windows ? "Single windows" : "Whole screens");
  bool any = false;
  for (size_t i = 0; i < targets.size(); ++i) {
    if (!chooser_filter(targets[i], windows, search_lower)) continue;
    any = true;
    // Labels can repeat, for instance two windows with the same title, so the list index tells the
    // cards apart.
    ImGui::PushID(static_cast<int>(i));
    if (target_card(targets[i])) picked = targets[i];
    ImGui::PopID();
  }
  // Also shown when targets exist but the search hides them all.
  if (!any) ui::hint_label(windows ? "No windows found." : "No screens found.");
  ImGui::PopID();
}

}  // namespace

// `refresh` and `picked` are only set here, never cleared; the caller resets them once it has
// acted. The search text lives with the caller too, so it lasts between frames.
void capture_chooser_window(bool& refresh, const std::vector<CaptureTarget>& targets, const std::string& hint,
                            std::string& filter, std::optional<CaptureTarget>& picked) {
  if (ui::text_button("Refresh")) refresh = true;
  ui::record_item("chooser_refresh");
  ImGui::SameLine();
  // A tiny negative width stretches the field to the right edge.
  ImGui::SetNextItemWidth(-FLT_MIN);
  ImGui::InputTextWithHint("##search", "Search by app or window name", &filter);
  if (!hint.empty()) ui::wrapped_hint(hint);
  const std::string search_lower = to_lower(filter);
  // Size zero takes the remaining room, so the cards scroll while the search row stays in place.
  ImGui::BeginChild("targets", ImVec2(0, 0));
  target_section(targets, false, search_lower, picked);
  target_section(targets, true, search_lower, picked);
  ImGui::EndChild();
}

}  // namespace vesperine
