#include "app/panel_layout.h"

#include <imgui_internal.h>

#include "app/imgui_fixture.h"

namespace vesperine::test {
namespace {

using OpaqueWindowTest = ImGuiFixture;

int alpha_of(ImU32 color) { return static_cast<int>((color >> IM_COL32_A_SHIFT) & 0xFF); }

// While a file chooser disables the panels, a window over the monitors must not turn see-through:
// its background stays opaque and only its contents fade.
TEST_F(OpaqueWindowTest, DisabledWindowKeepsAnOpaqueBackground) {
  for (const bool disabled : {false, true}) {
    SCOPED_TRACE(disabled ? "disabled" : "enabled");
    ImGui::NewFrame();
    ImGui::BeginDisabled(disabled);
    ImGui::SetNextWindowPos(ImVec2(100, 100));
    ImGui::SetNextWindowSize(ImVec2(400, 300));
    ASSERT_TRUE(begin_opaque_window("Stream setup", nullptr, ImGuiWindowFlags_NoSavedSettings));
    const ImDrawList& list = *ImGui::GetWindowDrawList();
    ASSERT_FALSE(list.VtxBuffer.empty());
    EXPECT_EQ(alpha_of(list.VtxBuffer[0].col), 255);  // the background, drawn first
    ImGui::TextUnformatted("Where to stream");
    const int text_alpha = alpha_of(list.VtxBuffer.back().col);
    ImGui::End();
    ImGui::EndDisabled();
    ImGui::Render();
    if (disabled) {
      EXPECT_LT(text_alpha, 255);
    } else {
      EXPECT_EQ(text_alpha, 255);
    }
  }
}

}  // namespace
}  // namespace vesperine::test
