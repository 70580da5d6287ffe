/*
 * Wraps ImGui windows for fixed panels and for a draggable column edge. The panels begin through
 * begin_opaque_window, so one begun while disabled keeps its solid background; the splitter has no
 * background at all.
 */
#include "app/panel_layout.h"

#include <imgui_internal.h>

namespace vesperine {

bool begin_opaque_window(const char* name, bool* open, ImGuiWindowFlags flags) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const bool disabled = (g.CurrentItemFlags & ImGuiItemFlags_Disabled) != 0;
  // Disabling multiplies the style's alpha: 1.0 at a factor of 0.6 becomes 0.6, with 1.0 kept in
  // the backup. Begin draws with the backup, and the pop brings 0.6 back for the contents.
  ImGui::PushStyleVar(ImGuiStyleVar_Alpha, disabled ? g.DisabledAlphaBackup : g.Style.Alpha);
  const bool visible = ImGui::Begin(name, open, flags);
  ImGui::PopStyleVar();
  return visible;
}

void panel_window(const char* id, ImVec2 min, ImVec2 size, const PanelStyle& style,
                  const std::function<void()>& body) {
  ImGui::SetNextWindowPos(min);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, style.margin);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, style.fill);
  begin_opaque_window(id, nullptr,
                      ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                          ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing);
  // Popped before the body runs, so that popups and child windows begun there don't inherit the
  // panel's look.
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
  body();
  ImGui::End();
}

float column_splitter(const char* id, float x, float top, float height) {
  constexpr float kGrip = 6.0f;
  // Centred on the edge: x 300 gives a strip from 297 to 303.
  ImGui::SetNextWindowPos(ImVec2(x - kGrip * 0.5f, top));
  ImGui::SetNextWindowSize(ImVec2(kGrip, height));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::Begin(id, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBackground);
  ImGui::PopStyleVar(2);
  ImGui::InvisibleButton("edge", ImVec2(kGrip, height));
  if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
  // The delta covers one frame, so the caller must pass the returned x back in next time. No
  // limits are applied here.
  if (ImGui::IsItemActive()) x += ImGui::GetIO().MouseDelta.x;
  ImGui::End();
  return x;
}

}  // namespace vesperine
