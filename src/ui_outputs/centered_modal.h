// A modal dialog in the middle of the main window, of a fixed width and as tall as its content.
#pragma once

#include <imgui.h>

namespace vesperine {

// Opens the modal `id` if it is not open and runs `body` inside it; false when ImGui does not
// show it this frame.
template <class Body>
bool centered_modal(const char* id, float width, Body&& body) {
  if (!ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(width, 1e9f));
  if (!ImGui::BeginPopupModal(id, nullptr,
                              ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                  ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
    return false;
  }
  body();
  ImGui::EndPopup();
  return true;
}

}  // namespace vesperine
