// The end-live confirmation: a modal over the main window while App.confirm_end is set.
#include <imgui.h>

#include "app/actions.h"
#include "app/app.h"
#include "app/theme.h"
#include "ui_kit/widgets.h"
#include "ui_outputs/panels.h"

namespace vesperine {

namespace {

constexpr const char* kDialogId = "confirm_end";
constexpr float kDialogWidth = 360.0f;

void end_live_buttons(App& app, bool& keep_open) {
  if (ui::action_button("End live", ui::colors::live_red, ui::rgb(255, 255, 255), 110, 34)) {
    end_live(app);
    keep_open = false;
  }
  ImGui::SameLine();
  if (ui::action_button("Keep streaming", ui::rgb(46, 51, 66), ui::colors::light, 140, 34)) keep_open = false;
}

void end_live_dialog(App& app, bool& keep_open) {
  ui::heading_label("End the live stream?");
  ui::hint_label("Viewers on every platform will see the stream end.");
  ImGui::Dummy(ImVec2(0, 10));
  end_live_buttons(app, keep_open);
}

}  // namespace

void confirm_end_dialog(App& app) {
  if (!ImGui::IsPopupOpen(kDialogId)) ImGui::OpenPopup(kDialogId);
  bool keep_open = true;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(kDialogWidth, 0), ImVec2(kDialogWidth, 1e9f));
  if (ImGui::BeginPopupModal(kDialogId, nullptr,
                             ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
    end_live_dialog(app, keep_open);
    // A click on the backdrop dismisses the dialog, as the choice to keep streaming.
    const ImVec2 min = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const bool outside = mouse.x < min.x || mouse.y < min.y || mouse.x > min.x + size.x || mouse.y > min.y + size.y;
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && outside) keep_open = false;
    if (!keep_open) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
  if (!keep_open) app.confirm_end = false;
}

}  // namespace vesperine
