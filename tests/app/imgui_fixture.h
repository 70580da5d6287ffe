// A headless ImGui context with the program's fonts and look: no window, no GL.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>

#include <optional>

#include "app/headless_imgui.h"

namespace vesperine::test {

class ImGuiFixture : public testing::Test {
 protected:
  void SetUp() override { imgui_.emplace(); }
  void TearDown() override { imgui_.reset(); }
  void begin_frame() {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration);
  }
  void end_frame() {
    ImGui::End();
    ImGui::Render();
  }

 private:
  std::optional<HeadlessImGui> imgui_;
};

}  // namespace vesperine::test
