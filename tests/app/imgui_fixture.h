// A headless ImGui context with the program's fonts and look: no window, no GL.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>

#include "app/fonts.h"

namespace vesperine::test {

class ImGuiFixture : public testing::Test {
 protected:
  void SetUp() override {
    context_ = ImGui::CreateContext();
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
  void TearDown() override {
    ui::teardown_fonts();
    ImGui::DestroyContext(context_);
  }
  void begin_frame() {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration);
  }
  void end_frame() {
    ImGui::End();
    ImGui::Render();
  }

  ImGuiContext* context_ = nullptr;
};

}  // namespace vesperine::test
