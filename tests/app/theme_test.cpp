/*
 * Draws one widget of each listed kind in a single ImGui frame and checks that its item rectangle
 * is at least ui::kMinWidgetHeight tall; each is a name and a closure, so a failure tells which
 * kind is too short.
 */
#include "app/theme.h"

#include <imgui_stdlib.h>

#include <functional>
#include <string>

#include "app/imgui_fixture.h"

namespace vesperine::test {
namespace {

using ThemeTest = ImGuiFixture;

// Every kind of interactive frame the panels draw, at body text, reaches the minimum height.
TEST_F(ThemeTest, InteractiveWidgetsAreAtLeastTheMinimumHeight) {
  std::string text = "Sunday";
  float value = 0.5f;
  bool flag = false;
  const std::pair<const char*, std::function<void()>> widgets[] = {
      {"text field", [&] { ImGui::InputText("##text", &text); }},
      {"text field with hint", [&] { ImGui::InputTextWithHint("##hint", "Type here", &text); }},
      {"combo box", [&] {
         // EndCombo may be called only when BeginCombo returned true, that is, with the list open.
         if (ImGui::BeginCombo("##combo", "Fade")) ImGui::EndCombo();
       }},
      {"slider", [&] { ImGui::SliderFloat("##slider", &value, 0, 1); }},
      {"drag", [&] { ImGui::DragFloat("##drag", &value); }},
      {"check box", [&] { ImGui::Checkbox("Large", &flag); }},
      {"button", [&] { ImGui::Button("Add"); }},
  };
  begin_frame();
  for (const auto& [name, draw] : widgets) {
    draw();
    // ImGui keeps the rectangle of the last item only, so it is read before the next widget is
    // drawn.
    const float height = ImGui::GetItemRectMax().y - ImGui::GetItemRectMin().y;
    EXPECT_GE(height, ui::kMinWidgetHeight) << name;
  }
  end_frame();
}

}  // namespace
}  // namespace vesperine::test
