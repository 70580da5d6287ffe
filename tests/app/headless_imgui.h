// A headless ImGui context with the program's fonts and look: no window, no GL. Made current
// while it lives. For the tests and the benchmarks of the panels.
#pragma once

#include <imgui.h>

#include "app/fonts.h"

namespace vesperine::test {

class HeadlessImGui {
 public:
  HeadlessImGui() : context_(ImGui::CreateContext()) {
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1600, 940);
    io.DeltaTime = 1.0f / 60.0f;
    ui::setup_fonts(true);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ~HeadlessImGui() {
    ui::teardown_fonts();
    ImGui::DestroyContext(context_);
  }
  HeadlessImGui(const HeadlessImGui&) = delete;
  HeadlessImGui& operator=(const HeadlessImGui&) = delete;

 private:
  ImGuiContext* context_;
};

}  // namespace vesperine::test
